#pragma once
// Test-only: decodes the QR symbols of a Raster with libzbar, the reference
// decoder of the QR tests. Included by *_test.cc files only (the library
// does not link zbar).

#include <zbar.h>

#include <memory>
#include <string>
#include <vector>

#include "printing/qrcode.h"
#include "printing/raster.h"

namespace zorbel::printing::testing {

class ZbarOracle {
 public:
  ZbarOracle() : scanner_(zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy) {
    zbar::zbar_image_scanner_set_config(scanner_.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner_.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE,
                                        1);
    // The bytes of the symbol as they are, without any text conversion.
    zbar::zbar_image_scanner_set_config(scanner_.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY,
                                        1);
  }

  // The data of every symbol found in `image` (dark pixels are those below
  // mid-grey).
  std::vector<std::string> Decode(const Raster& image) {
    const int w = image.width();
    const int h = image.height();
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        Color c = image.Pixel(x, y);
        grey[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>((c.r + c.g + c.b) / 3);
      }
    }
    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> img(
        zbar::zbar_image_create(), zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(img.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(img.get(), static_cast<unsigned>(w), static_cast<unsigned>(h));
    zbar::zbar_image_set_data(img.get(), grey.data(), grey.size(), nullptr);
    std::vector<std::string> out;
    if (zbar::zbar_scan_image(scanner_.get(), img.get()) > 0) {
      for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(img.get()); s != nullptr;
           s = zbar::zbar_symbol_next(s)) {
        out.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
      }
    }
    return out;
  }

  // Paints `qr` at `module` pixels a module with a quiet zone of four
  // modules and decodes it. Empty when the encoding fails.
  std::vector<std::string> EncodeAndDecode(TQRCode& qr, int module = 2,
                                           std::string* err = nullptr) {
    if (!qr.Encode(err)) return {};
    const int n = qr.matrix()->getMaxX();
    qr.moduleWidth = module;
    qr.marginPixels = 4 * module;
    qr.offsetX = qr.offsetY = 0;
    qr.Width = qr.Height = (n + 8) * module;
    Raster image(qr.Width, qr.Height);
    if (!qr.paintBarcode(&image, err)) return {};
    return Decode(image);
  }

 private:
  std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner_;
};

}  // namespace zorbel::printing::testing
