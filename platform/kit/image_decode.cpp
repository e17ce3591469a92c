/*
 * Turns encoded picture bytes into cairo image surfaces that the caller must destroy. An unmasked
 * PNG goes to cairo's PNG loader through an in-memory read callback. Everything else, or a PNG
 * cairo rejects, is decoded by stb_image into RGBA; the mask colour is applied and the pixels are
 * premultiplied into ARGB32. Both paths end in OpaqueToRgb24, which swaps a fully opaque surface
 * for an RGB24 copy.
 */
#include "platform/kit/image_decode.h"

#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace cvkit {

namespace {

// A cursor over the encoded bytes, which must outlive the decode call.
struct PngReader {
    const std::string* bytes;
    size_t offset;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // cairo asks for exact lengths; a request past the end fails instead of returning a short
    // read.
    if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// PNG through cairo's own loader (libpng), which is quicker than stb's.
cairo_surface_t* DecodePng(const std::string& bytes) {
    PngReader reader{&bytes, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&ReadPng, &reader);
    // On failure cairo returns an error surface rather than null, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Surfaces in any other format are painted onto a new ARGB32 surface so callers see one
    // layout.
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return s;
    // Opaque or grey pictures: bring them to ARGB32 like every other picture.
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return argb;
}

// A picture without any transparent pixel becomes RGB24, which cairo copies
// instead of blending.
cairo_surface_t* OpaqueToRgb24(cairo_surface_t* s) {
    // Only ARGB32 surfaces are examined; anything else is returned unchanged.
    if (s == nullptr || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) return s;
    // Flushes before reading pixel memory directly.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            // The scan stops at the first pixel whose alpha is below 0xFF and keeps ARGB32.
            if ((row[x] >> 24) != 0xFF) return s;
        }
    }
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // The rows are copied as one block, so the strides must match; otherwise the ARGB32 surface is
    // kept. With every alpha at 0xFF, premultiplied values equal the plain ones, and RGB24 ignores
    // the top byte.
    if (cairo_surface_status(rgb) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_stride(rgb) != stride) {
        cairo_surface_destroy(rgb);
        return s;
    }
    cairo_surface_flush(rgb);
    std::memcpy(cairo_image_surface_get_data(rgb), data, static_cast<size_t>(stride) * h);
    cairo_surface_mark_dirty(rgb);
    cairo_surface_destroy(s);
    return rgb;
}

}  // namespace

cairo_surface_t* DecodeImage(const std::string& bytes, uint32_t mask) {
    if (bytes.empty()) return nullptr;
    static const char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    // A masked PNG goes through stb, because the mask is applied pixel by pixel there. More than 8
    // bytes are required, and if cairo fails the code falls through to stb.
    if (mask == 0 && bytes.size() > 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
        if (cairo_surface_t* s = DecodePng(bytes)) return OpaqueToRgb24(s);
    }
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb return RGBA whatever the source has.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                  static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        stbi_image_free(pixels);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool useMask = mask != 0;
    // The mask is read as 0xAARRGGBB, and its alpha byte is ignored.
    const unsigned mr = (mask >> 16) & 0xFF, mg = (mask >> 8) & 0xFF, mb = mask & 0xFF;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const unsigned char* src = pixels + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            unsigned r = src[x * 4], g = src[x * 4 + 1], b = src[x * 4 + 2], a = src[x * 4 + 3];
            // An exact RGB match becomes fully transparent, and premultiplying then zeroes its
            // colour.
            if (useMask && r == mr && g == mg && b == mb) a = 0;
            // Premultiplies with integer division: r = 200, a = 128 gives 25600 / 255 = 100.
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
            // Packs the pixel into cairo's native 32-bit ARGB word.
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    stbi_image_free(pixels);
    return OpaqueToRgb24(surface);
}

}  // namespace cvkit
