// JPEG reading and writing with libjpeg, called directly so that the DCT,
// the grey-scale quantiser and the quality tables are exactly as fixed.
//
// libjpeg reports errors through a callback that must not return; it jumps
// back with longjmp to the step that called libjpeg. Those steps are lambdas
// that own no C++ object with a destructor (the jump would skip it); the
// bitmap and the libjpeg objects live in the calling function, and RAII
// guards there destroy the libjpeg objects on every path. The same holds for
// the source and destination managers: an exception from the file is caught
// there, kept, and turned into a libjpeg error after the catch block, then
// thrown again once libjpeg is left.
#include "JpegCodec.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr std::size_t kStreamBufferBytes = 65536;
constexpr std::size_t kMaxWarningsKept = 8;

struct TJpegErrors {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer is also ours
    std::jmp_buf jump;
    std::exception_ptr streamFailure;  // the file's own error, thrown on as it is
    std::vector<std::string>* warnings = nullptr;
    int scansCounted = 0;
    std::int64_t work = 0;
    bool overBudget = false;
};

TJpegErrors& ErrorsOf(j_common_ptr cinfo) { return *reinterpret_cast<TJpegErrors*>(cinfo->err); }

[[noreturn]] void JumpOnError(j_common_ptr cinfo) { std::longjmp(ErrorsOf(cinfo).jump, 1); }

// Warnings (level -1) are collected; trace messages are dropped. A bogus
// progression repeats or contradicts a scan already decoded: libjpeg only
// warns, but a file that does it is crafted or broken, and each such scan
// costs a full pass over the picture.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    TJpegErrors& errors = ErrorsOf(cinfo);
    if (errors.pub.msg_code == JWRN_BOGUS_PROGRESSION) std::longjmp(errors.jump, 1);
    if (!errors.warnings || errors.warnings->size() >= kMaxWarningsKept) return;
    char text[JMSG_LENGTH_MAX];
    (*errors.pub.format_message)(cinfo, text);
    try {
        if (std::find(errors.warnings->begin(), errors.warnings->end(), text) == errors.warnings->end())
            errors.warnings->push_back(text);
    } catch (...) {  // out of memory for a warning: drop it, never unwind through libjpeg
    }
}

// Called before each step of input; a new scan is charged the picture's
// pixels before any of its data is decoded.
void ChargeScans(j_common_ptr common) {
    if (!common->is_decompressor) return;
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    TJpegErrors& errors = ErrorsOf(common);
    if (cinfo->input_scan_number == errors.scansCounted) return;
    errors.scansCounted = cinfo->input_scan_number;
    errors.work += std::int64_t{cinfo->image_width} * cinfo->image_height;
    if (errors.work > kJpegWorkBudget) {
        errors.overBudget = true;
        std::longjmp(errors.jump, 1);
    }
}

void InstallErrors(TJpegErrors& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOnError;
    errors.pub.emit_message = OnMessage;
}

// Runs one step of libjpeg calls; false when libjpeg raised an error in it.
template <class Step>
bool Guarded(TJpegErrors& errors, Step&& step) {
    if (setjmp(errors.jump)) return false;
    step();
    return true;
}

[[noreturn]] void ThrowJpegError(j_common_ptr cinfo, const TJpegErrors& errors) {
    if (errors.streamFailure) std::rethrow_exception(errors.streamFailure);
    if (errors.overBudget) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        throw EVelumioError("JPEG 文件需要的解码工作量过大 (" + std::to_string(d->image_width) + " × " +
                            std::to_string(d->image_height) + " 像素，已读到第 " +
                            std::to_string(d->input_scan_number) + " 次扫描)");
    }
    char text[JMSG_LENGTH_MAX];
    (*errors.pub.format_message)(cinfo, text);
    throw EDetailedError(JpegErrorMessage(errors.pub.msg_code), text);
}

// ---- reading from a TByteSource --------------------------------------------

struct TSourceManager {
    jpeg_source_mgr pub;  // first, so libjpeg's pointer is also ours
    TByteSource* source;
    bool sawData = false;
    JOCTET buffer[kStreamBufferBytes];
};

boolean FillInput(j_decompress_ptr cinfo) {
    auto* m = reinterpret_cast<TSourceManager*>(cinfo->src);
    std::size_t got = 0;
    bool failed = false;
    try {
        got = m->source->Read(m->buffer, sizeof m->buffer);
    } catch (...) {
        ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).streamFailure = std::current_exception();
        failed = true;
    }
    if (failed) ERREXIT(cinfo, JERR_FILE_READ);
    if (got == 0) {
        if (!m->sawData) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // As libjpeg's own sources do: the data ends early, so end it here
        // and let the decoder fill in the rest.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        m->buffer[0] = 0xFF;
        m->buffer[1] = JPEG_EOI;
        got = 2;
    }
    m->sawData = true;
    m->pub.next_input_byte = m->buffer;
    m->pub.bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    while (static_cast<std::size_t>(count) > src->bytes_in_buffer) {
        count -= static_cast<long>(src->bytes_in_buffer);
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void NoOp(j_decompress_ptr) {}

// ---- writing to a TByteSink -------------------------------------------------

struct TDestinationManager {
    jpeg_destination_mgr pub;  // first, so libjpeg's pointer is also ours
    TByteSink* sink;
    JOCTET buffer[kStreamBufferBytes];
};

void PutOut(j_compress_ptr cinfo, std::size_t count) {
    auto* m = reinterpret_cast<TDestinationManager*>(cinfo->dest);
    bool failed = false;
    try {
        m->sink->Write(m->buffer, count);
    } catch (...) {
        ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).streamFailure = std::current_exception();
        failed = true;
    }
    if (failed) ERREXIT(cinfo, JERR_FILE_WRITE);
    m->pub.next_output_byte = m->buffer;
    m->pub.free_in_buffer = sizeof m->buffer;
}

void StartOutput(j_compress_ptr cinfo) {
    auto* m = reinterpret_cast<TDestinationManager*>(cinfo->dest);
    m->pub.next_output_byte = m->buffer;
    m->pub.free_in_buffer = sizeof m->buffer;
}

boolean EmptyOutput(j_compress_ptr cinfo) {
    PutOut(cinfo, kStreamBufferBytes);  // libjpeg asks only when the whole buffer is full
    return TRUE;
}

void FinishOutput(j_compress_ptr cinfo) { PutOut(cinfo, kStreamBufferBytes - cinfo->dest->free_in_buffer); }

// Photoshop and most print workflows store CMYK inverted (0 = full ink) and
// mark the file with Adobe's APP14 marker; libjpeg hands the values through
// as stored. Each channel is (255 - ink) * (255 - black) / 255, rounded to
// nearest with halves up.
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

TBitmap DecodeJpeg(TByteSource& source, std::vector<std::string>* warnings) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);  // destroying a never-created struct is then harmless
    TJpegErrors errors;
    InstallErrors(errors);
    errors.warnings = warnings;
    cinfo.err = &errors.pub;
    struct TDestroy {
        jpeg_decompress_struct* c;
        ~TDestroy() { jpeg_destroy_decompress(c); }
    } destroy{&cinfo};
    jpeg_progress_mgr progress{};
    progress.progress_monitor = ChargeScans;
    auto manager = std::make_unique<TSourceManager>();
    manager->pub.init_source = NoOp;
    manager->pub.fill_input_buffer = FillInput;
    manager->pub.skip_input_data = SkipInput;
    manager->pub.resync_to_restart = jpeg_resync_to_restart;
    manager->pub.term_source = NoOp;
    manager->source = &source;
    const auto common = reinterpret_cast<j_common_ptr>(&cinfo);

    enum class TOutput { Bgr, Grey, Cmyk } kind = TOutput::Bgr;
    bool invertedCmyk = false;
    bool ok = Guarded(errors, [&] {
        jpeg_create_decompress(&cinfo);
        cinfo.progress = &progress;
        cinfo.src = &manager->pub;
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
    if (!ok) ThrowJpegError(common, errors);

    // Before start: a progressive file's coefficients are allocated there.
    TBitmap::CheckSize(cinfo.output_width, cinfo.output_height);
    ok = Guarded(errors, [&] { jpeg_start_decompress(&cinfo); });
    if (!ok) ThrowJpegError(common, errors);

    TBitmap out = TBitmap::Uninitialized(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    ok = Guarded(errors, [&] {
        const JDIMENSION width = cinfo.output_width;
        JSAMPARRAY scratch = nullptr;
        if (kind != TOutput::Bgr)
            scratch = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE,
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
    if (!ok) ThrowJpegError(common, errors);
    return out;
}

TBitmap DecodeJpeg(std::span<const std::uint8_t> file, std::vector<std::string>* warnings) {
    TMemorySource source(file);
    return DecodeJpeg(source, warnings);
}

void EncodeJpeg(const TBitmap& bmp, int quality, TByteSink& sink, const TJpegMarkers& markers) {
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
    struct TDestroy {
        jpeg_compress_struct* c;
        ~TDestroy() { jpeg_destroy_compress(c); }
    } destroy{&cinfo};
    auto manager = std::make_unique<TDestinationManager>();
    manager->pub.init_destination = StartOutput;
    manager->pub.empty_output_buffer = EmptyOutput;
    manager->pub.term_destination = FinishOutput;
    manager->sink = &sink;

    bool ok = Guarded(errors, [&] {
        jpeg_create_compress(&cinfo);
        cinfo.dest = &manager->pub;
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
            // libjpeg only reads the row; its interface lacks the const.
            JSAMPROW row = const_cast<JSAMPROW>(bmp.ScanLine(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    });
    if (!ok) ThrowJpegError(reinterpret_cast<j_common_ptr>(&cinfo), errors);
}

std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bmp, int quality, const TJpegMarkers& markers) {
    TVectorSink sink;
    EncodeJpeg(bmp, quality, sink, markers);
    return std::move(sink.Bytes());
}
