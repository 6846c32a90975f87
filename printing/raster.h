#pragma once
// Raster: a small RGB image in memory, the drawing surface of the QR symbols
// (the platform's bitmap and canvas): fills, solid squares, a nearest-
// neighbour stretched copy, and PNG output.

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

}  // namespace zorbel::printing
