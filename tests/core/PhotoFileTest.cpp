// Photographs through OpenPhoto and SavePhoto: the EXIF orientation makes
// the picture upright, and a JPEG saved from a JPEG keeps the photo's EXIF
// (orientation 1, no thumbnail) and its ICC profile.
#include "CodecTestSupport.h"
#include "PhotoTestSupport.h"

#include "BmpCodec.h"
#include "ImageFile.h"
#include "JpegCodec.h"
#include "Orientation.h"
#include "PhotoFile.h"

#include <gtest/gtest.h>

using namespace codectest;
using namespace phototest;

namespace {

TEST(PhotoFile, EveryOrientationOpensUpright) {
    TTempDir dir;
    const TBitmap stored = QuadrantPicture(64, 32);
    for (const TOrientationCase& c : kOrientationCases) {
        SCOPED_TRACE("Orientation " + std::to_string(c.orientation));
        const std::string path = dir / ("tagged" + std::to_string(c.orientation) + ".jpg");
        WriteBytes(path, EncodeJpeg(stored, 85));
        SetExif(path, {{"Exif.Image.Orientation", std::to_string(c.orientation)}});

        const TPhoto photo = OpenPhoto(path);
        EXPECT_EQ(photo.metadata.orientation, c.orientation);
        EXPECT_EQ(photo.bitmap.Width(), c.swaps ? 32 : 64);
        EXPECT_EQ(photo.bitmap.Height(), c.swaps ? 64 : 32);
        EXPECT_EQ(Quadrants(photo.bitmap), c.upright);
        // Exactly the decoded pixels, turned: nothing else touches them.
        EXPECT_TRUE(photo.bitmap.SamePixels(ApplyExifOrientation(LoadPicture(path), c.orientation)));
    }
}

// Each case must open without throwing, report orientation 1 and give exactly the pixels of the
// untagged file: values 0, 9 and 65535 lie outside the tag's eight meanings, and the last case's
// EXIF block cannot be parsed.
TEST(PhotoFile, UnusableOrientationOrEXIFLeavesThePictureAsStored) {
    TTempDir dir;
    const TBitmap stored = QuadrantPicture(64, 32);
    const std::vector<std::uint8_t> plain = EncodeJpeg(stored, 85);
    struct TCase {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<TCase> cases;
    for (const char* value : {"0", "9", "65535"}) {
        // Every value reuses the path v.jpg, so its bytes are read back at once to keep a copy for
        // each case.
        WriteBytes(dir / "v.jpg", plain);
        SetExif(dir / "v.jpg", {{"Exif.Image.Orientation", value}});
        cases.push_back({value, ReadBytes(dir / "v.jpg")});
    }
    // An APP1 "Exif" marker whose TIFF structure is garbage, right after SOI.
    std::vector<std::uint8_t> garbled(plain.begin(), plain.begin() + 2);
    // The length 0x0010 counts its own two bytes plus the fourteen that follow: six for "Exif" and
    // two zeros, four for a little-endian TIFF header, and four for an IFD offset that points far
    // past the segment's end.
    const std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0,
                                            'I',  'I',  0x2A, 0x00, 0xFF, 0xFF, 0xFF, 0x7F};
    garbled.insert(garbled.end(), app1.begin(), app1.end());
    // Appending everything after the original SOI puts the new marker first and leaves the image
    // data unchanged.
    garbled.insert(garbled.end(), plain.begin() + 2, plain.end());
    cases.push_back({"garbled EXIF", garbled});

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "p.jpg", c.bytes);
        TPhoto photo;
        ASSERT_NO_THROW(photo = OpenPhoto(dir / "p.jpg"));
        EXPECT_EQ(photo.metadata.orientation, 1);
        EXPECT_TRUE(photo.bitmap.SamePixels(DecodeJpeg(plain)));
    }
}

// A photo tagged with orientation 6 opens turned, 32 wide. Saved as JPEG, it must keep its EXIF
// tags and its profile, with the orientation reset to 1, the pixel dimensions updated to the saved
// size and the thumbnail removed.
TEST(PhotoFile, JpegToJpegKeepsEXIFAndProfileWithOrientationOneAndNoThumbnail) {
    TTempDir dir;
    const std::string source = dir / "phone.jpg";
    // A profile larger than one marker holds, so it must be split and joined.
    const std::vector<std::uint8_t> icc = FakeIccProfile(70000);
    TJpegMarkers withProfile;
    withProfile.icc = icc;
    WriteBytes(source, EncodeJpeg(QuadrantPicture(64, 32), 85, withProfile));
    SetExif(source, {{"Exif.Image.Orientation", "6"},
                     {"Exif.Image.Make", "Velumio Test Camera"},
                     {"Exif.Image.Model", "VT-1"},
                     {"Exif.Photo.LensModel", "VT 4.2mm f/1.8"},
                     {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"},
                     {"Exif.Photo.PixelXDimension", "64"},
                     {"Exif.Photo.PixelYDimension", "32"},
                     {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                     {"Exif.GPSInfo.GPSLatitude", "31/1 14/1 0/1"}});
    {
        // The thumbnail is added through Exiv2 in its own scope, so the image handle is gone
        // before the file is read again.
        const std::vector<std::uint8_t> thumbnail = EncodeJpeg(QuadrantPicture(16, 8), 85);
        auto image = Exiv2::ImageFactory::open(source);
        image->readMetadata();
        Exiv2::ExifThumb(image->exifData()).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));
        image->writeMetadata();
    }
    // Without a thumbnail in the source, the later check that the saved file has none would prove
    // nothing.
    ASSERT_FALSE(Exiv2::ExifThumbC(ReadExif(source)).copy().size_ == 0) << "the fixture has a thumbnail";

    const TPhoto photo = OpenPhoto(source);
    EXPECT_EQ(photo.metadata.icc, icc);
    ASSERT_EQ(photo.bitmap.Width(), 32);
    const std::string saved = dir / "saved.jpg";
    SavePhoto(photo.bitmap, photo.metadata, saved, TImageFormat::Jpeg);

    // The profile is read back with libjpeg, so a 70000-byte profile has to be joined again from
    // its markers in the right order.
    EXPECT_EQ(ReadIccWithLibjpeg(saved), icc);
    const Exiv2::ExifData exif = ReadExif(saved);
    EXPECT_EQ(Tag(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(Tag(exif, "Exif.Image.Make"), "Velumio Test Camera");
    EXPECT_EQ(Tag(exif, "Exif.Image.Model"), "VT-1");
    EXPECT_EQ(Tag(exif, "Exif.Photo.LensModel"), "VT 4.2mm f/1.8");
    EXPECT_EQ(Tag(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
    EXPECT_EQ(Tag(exif, "Exif.GPSInfo.GPSLatitude"), "31/1 14/1 0/1");
    // The stored 64 x 32 picture turned by orientation 6 is saved as 32 x 64, so the dimension
    // tags must follow the bitmap, not the camera's values.
    EXPECT_EQ(Tag(exif, "Exif.Photo.PixelXDimension"), "32") << "the saved size, not the camera's";
    EXPECT_EQ(Tag(exif, "Exif.Photo.PixelYDimension"), "64");
    EXPECT_EQ(Exiv2::ExifThumbC(exif).copy().size_, 0) << "a stale thumbnail is dropped";

    // Opened again, the saved file is upright as it stands.
    const TPhoto again = OpenPhoto(saved);
    EXPECT_EQ(again.metadata.orientation, 1);
    // Orientation 1 applies no turn, so the quadrants read the same as in the photo that was
    // saved.
    EXPECT_EQ(Quadrants(again.bitmap), "BRWG");
}

// A BMP opens with empty metadata, so its JPEG must be exactly EncodeJpeg's quality-85 bytes, with
// no marker added. In the other direction, a JPEG's metadata is dropped when it is saved as BMP.
TEST(PhotoFile, BmpCarriesNoMetadataAndPlainJpegStaysTheEncodersBytes) {
    TTempDir dir;
    const TBitmap picture = TestPicture(40, 30, 5);
    WriteBytes(dir / "in.bmp", EncodeBmp(picture));
    const TPhoto fromBmp = OpenPhoto(dir / "in.bmp");
    EXPECT_TRUE(fromBmp.metadata.Empty());
    SavePhoto(fromBmp.bitmap, fromBmp.metadata, dir / "out.jpg", TImageFormat::Jpeg);
    EXPECT_EQ(ReadBytes(dir / "out.jpg"), EncodeJpeg(picture, 85)) << "the cjpeg-identical bytes";

    // A JPEG with metadata saved as BMP: the BMP writer's bytes, nothing else.
    WriteBytes(dir / "tagged.jpg", EncodeJpeg(picture, 85, {{}, FakeIccProfile(600)}));
    SetExif(dir / "tagged.jpg", {{"Exif.Image.Make", "X"}});
    const TPhoto tagged = OpenPhoto(dir / "tagged.jpg");
    EXPECT_FALSE(tagged.metadata.Empty());
    SavePhoto(tagged.bitmap, tagged.metadata, dir / "out.bmp", TImageFormat::Bmp);
    EXPECT_EQ(ReadBytes(dir / "out.bmp"), EncodeBmp(tagged.bitmap));
}

// The limit is inclusive: an EXIF block of exactly kMaxJpegExifBytes encodes, and one byte more
// throws EVelumioError.
TEST(JpegMarkers, TooLargeAnEXIFBlockIsRefusedBeforeEncoding) {
    TJpegMarkers markers;
    markers.exif.assign(kMaxJpegExifBytes + 1, 0);
    EXPECT_THROW(EncodeJpeg(TestPicture(8, 8), 85, markers), EVelumioError);
    markers.exif.assign(kMaxJpegExifBytes, 0);
    EXPECT_NO_THROW(EncodeJpeg(TestPicture(8, 8), 85, markers));
}

}  // namespace
