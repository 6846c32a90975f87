#include "printing/raster.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>

#include "printing/qrcode.h"
#include "util/plataforma.h"

namespace zorbel::printing {
namespace {

TEST(RasterTest, FillsClipAtTheEdges) {
  Raster r(4, 3);
  EXPECT_EQ(r.Pixel(0, 0), kWhite);
  r.FillRect(-2, -2, 4, 4, kBlack);
  EXPECT_EQ(r.Pixel(1, 1), kBlack);
  EXPECT_EQ(r.Pixel(2, 1), kWhite);
  EXPECT_EQ(r.Pixel(1, 2), kWhite);
  r.FillRect(3, 2, 100, 100, Color{1, 2, 3});
  EXPECT_EQ(r.Pixel(3, 2), (Color{1, 2, 3}));
  EXPECT_EQ(r.Pixel(9, 9), kWhite);  // outside reads white
}

TEST(RasterTest, StretchTakesTheNearestSourcePixel) {
  Raster src(2, 2);
  src.FillRect(0, 0, 1, 1, kBlack);
  src.FillRect(1, 1, 1, 1, kBlack);
  Raster dst(5, 5);
  dst.StretchFrom(src, 0, 0, 5, 5);
  // Target pixels 0-1 come from source 0, pixels 3-4 from source 1; the
  // middle pixel's centre lies at 2.5 / 5 x 2 = 1.0: source 1.
  EXPECT_EQ(dst.Pixel(0, 0), kBlack);
  EXPECT_EQ(dst.Pixel(1, 1), kBlack);
  EXPECT_EQ(dst.Pixel(3, 0), kWhite);
  EXPECT_EQ(dst.Pixel(4, 4), kBlack);
  EXPECT_EQ(dst.Pixel(2, 2), kBlack);
  EXPECT_EQ(dst.Pixel(2, 0), kWhite);
}

TEST(RasterTest, PngReadsBackPixelForPixel) {
  Raster r(37, 21);
  r.FillRect(3, 4, 10, 5, Color{200, 10, 30});
  r.FillRect(30, 0, 7, 21, kBlack);
  auto dir = std::filesystem::temp_directory_path() /
             ("zorbel-raster-" + std::to_string(util::IdDeEsteProceso()));
  std::filesystem::create_directories(dir);
  auto path = dir / "imagen.png";
  std::string err;
  ASSERT_TRUE(r.WritePng(path, &err)) << err;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::string pixels(PNG_IMAGE_SIZE(image), '\0');
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  ASSERT_EQ(image.width, 37u);
  ASSERT_EQ(image.height, 21u);
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 37; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(&pixels[(y * 37 + x) * 3]);
      ASSERT_EQ((Color{p[0], p[1], p[2]}), r.Pixel(x, y)) << x << "," << y;
    }
  }
  // Only the finished file is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  std::filesystem::remove_all(dir);

  EXPECT_FALSE(Raster(0, 5).WritePng(dir / "vacia.png", &err));
  EXPECT_FALSE(r.WritePng("/nonexistent/zorbel/imagen.png", &err));
  EXPECT_EQ(err, "no se pudo escribir /nonexistent/zorbel/imagen.png");
}

TEST(RasterTest, PaintBarcodeDrawsModulesAtTheirPlace) {
  TQRCode qr;
  qr.set_code("A");
  qr.marginPixels = 5;
  qr.offsetX = 2;
  qr.offsetY = 1;
  qr.moduleWidth = 3;
  Raster r(120, 120);
  r.Fill(Color{9, 9, 9});
  ASSERT_TRUE(qr.paintBarcode(&r));
  EXPECT_EQ(qr.CurrentX(), 21 * 3 + 2 + 10);
  EXPECT_EQ(qr.CurrentY(), 21 * 3 + 1 + 10);
  EXPECT_EQ(r.Pixel(1, 0), (Color{9, 9, 9}));  // outside the filled rectangle
  EXPECT_EQ(r.Pixel(6, 5), kWhite);            // margin
  EXPECT_EQ(r.Pixel(7, 6), kBlack);            // top-left module of the finder
  EXPECT_EQ(r.Pixel(7 + 3, 6 + 3), kWhite);    // its light ring
  EXPECT_TRUE(qr.paintBarcode(nullptr));       // no canvas: nothing to do
}

}  // namespace
}  // namespace zorbel::printing
