#pragma once
// Raster: a small RGB image in memory, the drawing surface of the QR symbols
// (the platform's bitmap and canvas): fills, solid squares, a nearest-
// neighbour stretched copy, and PNG output; and the reading of a PNG file
// for the pictures of a layout.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zorbel::printing {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

class Raster {
 public:
  // A `width` x `height` image (negative sizes count as 0), all white.
  Raster(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel at (x, y); white outside the image.
  Color Pixel(int x, int y) const;

  // Fills the rectangle of `w` x `h` pixels whose top-left corner is (x, y);
  // the parts outside the image are left out. Squares are drawn the same way.
  void FillRect(int x, int y, int w, int h, Color c);
  void Fill(Color c) { FillRect(0, 0, width_, height_, c); }

  // Copies the whole of `src` into the rectangle (x, y, w, h) of this image,
  // stretched to fit: each target pixel takes the source pixel under its
  // centre (nearest neighbour).
  void StretchFrom(const Raster& src, int x, int y, int w, int h);

  // The image as PNG (8-bit RGB). Empty on failure (an empty image).
  std::string EncodePng() const;

  // Writes the PNG to `path` through a temporary file renamed over it. False
  // with `*err` set when the image is empty or the file cannot be written.
  bool WritePng(const std::filesystem::path& path, std::string* err) const;

 private:
  int width_;
  int height_;
  std::vector<uint8_t> rgb_;  // row-major, three bytes a pixel
};

// A PNG picture decoded to 8-bit samples: `rgb` three bytes a pixel,
// row-major; `alfa` one byte a pixel when the file has transparency, empty
// otherwise.
struct ImagenPng {
  int ancho = 0;
  int alto = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> alfa;
};

// The largest picture read, in pixels (an 8000 x 5000 logo is far above
// any printed one); a larger one is refused before it is decoded.
inline constexpr long kMaxPixelesPng = 40'000'000;

// Decodes the whole PNG file at `path`. False with `*err` set (the Spanish
// reason, with libpng's own words, to follow the file's name) when the file
// cannot be read, is not a PNG, is damaged (a bad checksum, cut short) or
// is larger than kMaxPixelesPng; libpng's errors never end the process.
bool LeerPng(const std::filesystem::path& path, ImagenPng* imagen, std::string* err);

// A picture as a PDF carries it: each plane of 8-bit samples (`rgb`, three
// bytes a pixel, row-major; `alfa`, one byte a pixel, empty without
// transparency) compressed as one zlib stream at zlib's default level,
// which is how the PDF library compresses an image it is given raw (so the
// PDF's bytes are the same either way).
struct ImagenFlate {
  int ancho = 0;
  int alto = 0;
  std::string rgb;
  std::string alfa;
};

// The file beside a PNG picture that keeps it ready for the PDF, so that a
// picture printed on every invoice (the logo) is decoded and compressed once
// per installation: "logo.png" -> "logo.png.pixeles". It may be deleted at
// any time.
std::filesystem::path RutaPixeles(const std::filesystem::path& png);

// The PNG at `path` as an ImagenFlate, through that file: when it holds the
// planes of these very bytes (checked by their size and a hash, not by
// dates), they are read from it; otherwise the PNG is decoded (LeerPng) and
// compressed and, when that succeeds, the file is written (a temporary
// renamed over it, 0644) for the next run. A stale, damaged or unwritable
// file is never an error and says nothing: a failure is LeerPng's.
bool LeerPngGuardado(const std::filesystem::path& path, ImagenFlate* imagen, std::string* err);

}  // namespace zorbel::printing
