// JPEG reading and writing with libjpeg, called directly so that the DCT,
// the grey-scale quantiser and the quality tables are exactly as fixed.
//
// libjpeg reports errors through a callback that must not return; it jumps
// back with longjmp to the step that called libjpeg. Those steps are lambdas
// that own no C++ object with a destructor (the jump would skip it); the
// bitmap and the libjpeg objects live in the calling function, and RAII
// guards there destroy the libjpeg objects on every path.
#include "JpegCodec.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// A progressive file may carry any number of scans and libjpeg decodes each;
// a crafted file with thousands of them would take minutes.
constexpr int kMaxScans = 500;

// libjpeg fills in whatever a cut-off file lacks, so a few hundred bytes can
// claim a picture of gigabytes. Even a flat picture needs far more than a
// byte per 1024 pixels with Huffman coding, so a large picture claimed by
// less than that is refused before its pixels are allocated. (Only a flat
// picture in arithmetic coding gets below that, and is refused too.)
constexpr std::int64_t kPlausibilityCheckPixels = std::int64_t{1} << 24;
constexpr std::int64_t kMaxPixelsPerByte = 1024;

struct TJpegErrors {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer is also ours
    std::jmp_buf jump;
    bool tooManyScans = false;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TJpegErrors*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

void LimitScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
        errors->tooManyScans = true;
        std::longjmp(errors->jump, 1);
    }
}

void InstallErrors(TJpegErrors& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOnError;
    errors.pub.emit_message = IgnoreMessage;
}

// Runs one step of libjpeg calls; false when libjpeg raised an error in it.
template <class Step>
bool Guarded(TJpegErrors& errors, Step&& step) {
    if (setjmp(errors.jump)) return false;
    step();
    return true;
}

[[noreturn]] void ThrowJpegError(const TJpegErrors& errors) {
    if (errors.tooManyScans)
        throw EVelumioError("JPEG 文件的扫描次数过多 (超过 " + std::to_string(kMaxScans) + " 次)");
    throw EVelumioError(JpegErrorMessage(errors.pub.msg_code));
}

// Photoshop and most print workflows store CMYK inverted (0 = full ink) and
// mark the file with Adobe's APP14 marker; libjpeg hands the values through
// as stored.
void CmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

}  // namespace

std::string JpegErrorMessage(int code) { return "JPEG 错误 #" + std::to_string(code); }

TBitmap DecodeJpeg(std::span<const std::uint8_t> file) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);  // destroying a never-created struct is then harmless
    TJpegErrors errors;
    InstallErrors(errors);
    cinfo.err = &errors.pub;
    struct TDestroy {
        jpeg_decompress_struct* c;
        ~TDestroy() { jpeg_destroy_decompress(c); }
    } destroy{&cinfo};
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;

    enum class TOutput { Bgr, Grey, Cmyk } kind = TOutput::Bgr;
    bool invertedCmyk = false;
    bool ok = Guarded(errors, [&] {
        jpeg_create_decompress(&cinfo);
        cinfo.progress = &progress;
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
            kind = TOutput::Grey;
            cinfo.quantize_colors = TRUE;
            cinfo.desired_number_of_colors = 236;
            cinfo.two_pass_quantize = FALSE;
            cinfo.dither_mode = JDITHER_FS;
        } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
            kind = TOutput::Cmyk;
            invertedCmyk = cinfo.saw_Adobe_marker;
            cinfo.out_color_space = JCS_CMYK;
        } else {
            cinfo.out_color_space = JCS_EXT_BGR;  // straight into the bitmap's byte order
        }
        jpeg_calc_output_dimensions(&cinfo);
    });
    if (!ok) ThrowJpegError(errors);

    TBitmap::CheckSize(cinfo.output_width, cinfo.output_height);
    const std::int64_t pixels = std::int64_t{cinfo.output_width} * cinfo.output_height;
    if (pixels > kPlausibilityCheckPixels && pixels > static_cast<std::int64_t>(file.size()) * kMaxPixelsPerByte)
        throw EVelumioError("JPEG 文件数据过少，不足以构成 " + std::to_string(cinfo.output_width) + " × " +
                            std::to_string(cinfo.output_height) + " 的图像");
    TBitmap out(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));

    ok = Guarded(errors, [&] {
        jpeg_start_decompress(&cinfo);
        const JDIMENSION width = cinfo.output_width;
        JSAMPARRAY scratch = nullptr;
        if (kind != TOutput::Bgr)
            scratch = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 width * static_cast<JDIMENSION>(cinfo.output_components), 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            std::uint8_t* dst = out.ScanLine(static_cast<int>(cinfo.output_scanline));
            if (kind == TOutput::Bgr) {
                JSAMPROW row = dst;
                jpeg_read_scanlines(&cinfo, &row, 1);
            } else if (kind == TOutput::Grey) {
                jpeg_read_scanlines(&cinfo, scratch, 1);
                const JSAMPLE* levels = cinfo.colormap[0];
                for (JDIMENSION x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = levels[scratch[0][x]];
            } else {
                jpeg_read_scanlines(&cinfo, scratch, 1);
                CmykRowToBgr(scratch[0], dst, width, invertedCmyk);
            }
        }
        jpeg_finish_decompress(&cinfo);
    });
    if (!ok) ThrowJpegError(errors);
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bmp, int quality, const TJpegMarkers& markers) {
    if (bmp.Empty()) throw EVelumioError("图像为空 (" + std::to_string(bmp.Width()) + " × " + std::to_string(bmp.Height()) +
                                            ")，无法保存为 JPEG 文件");
    // Built before libjpeg runs: nothing with a destructor may live inside
    // the step that libjpeg can jump out of.
    if (markers.exif.size() > kMaxJpegExifBytes) throw EVelumioError("EXIF 数据过大，无法写入 JPEG 文件");
    std::vector<std::uint8_t> app1;
    if (!markers.exif.empty()) {
        app1.resize(6 + markers.exif.size());
        std::memcpy(app1.data(), "Exif\0", 6);  // the literal's own NUL is the sixth byte
        std::memcpy(app1.data() + 6, markers.exif.data(), markers.exif.size());
    }
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    TJpegErrors errors;
    InstallErrors(errors);
    cinfo.err = &errors.pub;
    unsigned char* buffer = nullptr;  // grown by libjpeg with malloc
    unsigned long size = 0;
    struct TDestroy {
        jpeg_compress_struct* c;
        unsigned char** buffer;
        ~TDestroy() {
            jpeg_destroy_compress(c);
            std::free(*buffer);
        }
    } destroy{&cinfo, &buffer};

    bool ok = Guarded(errors, [&] {
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = static_cast<JDIMENSION>(bmp.Width());
        cinfo.image_height = static_cast<JDIMENSION>(bmp.Height());
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        jpeg_start_compress(&cinfo, TRUE);
        if (!app1.empty())
            jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
        if (!markers.icc.empty())
            jpeg_write_icc_profile(&cinfo, markers.icc.data(), static_cast<unsigned>(markers.icc.size()));
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(bmp.ScanLine(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
    if (!ok) ThrowJpegError(errors);
    return std::vector<std::uint8_t>(buffer, buffer + size);
}
