// Decoding of skin pictures into cairo surfaces (PNG, JPEG, BMP).
#pragma once

#include <cairo.h>

#include <string>

namespace cvkit {

// An ARGB32 surface (premultiplied; RGB24 when no pixel is transparent), or
// null when the bytes are not a picture. Pixels of the mask colour (0xAARRGGBB, alpha ignored; 0 = none)
// become transparent.
cairo_surface_t* DecodeImage(const std::string& bytes, uint32_t mask);

}  // namespace cvkit
