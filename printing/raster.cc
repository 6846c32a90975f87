#include "printing/raster.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "util/file.h"
#include "util/ruta.h"

namespace zorbel::printing {

namespace {

// Owns a libpng write structure and its info structure.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

}  // namespace

Raster::Raster(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      rgb_(static_cast<size_t>(width_) * height_ * 3, 255) {}

Color Raster::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kWhite;
  const uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

void Raster::FillRect(int x, int y, int w, int h, Color c) {
  int x0 = std::max(x, 0);
  int y0 = std::max(y, 0);
  int x1 = static_cast<int>(std::min<long>(static_cast<long>(x) + w, width_));
  int y1 = static_cast<int>(std::min<long>(static_cast<long>(y) + h, height_));
  for (int yy = y0; yy < y1; ++yy) {
    uint8_t* p = &rgb_[(static_cast<size_t>(yy) * width_ + x0) * 3];
    for (int xx = x0; xx < x1; ++xx) {
      *p++ = c.r;
      *p++ = c.g;
      *p++ = c.b;
    }
  }
}

void Raster::StretchFrom(const Raster& src, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0 || src.width_ == 0 || src.height_ == 0) return;
  for (int ty = std::max(y, 0); ty < std::min(y + h, height_); ++ty) {
    // Source row under the centre of target row ty.
    long sy = ((2L * (ty - y) + 1) * src.height_) / (2L * h);
    for (int tx = std::max(x, 0); tx < std::min(x + w, width_); ++tx) {
      long sx = ((2L * (tx - x) + 1) * src.width_) / (2L * w);
      const uint8_t* s = &src.rgb_[(static_cast<size_t>(sy) * src.width_ + sx) * 3];
      uint8_t* d = &rgb_[(static_cast<size_t>(ty) * width_ + tx) * 3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

std::string Raster::EncodePng() const {
  std::string out;
  if (width_ == 0 || height_ == 0) return out;
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (w.png == nullptr) return out;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) return out;
  // libpng reports errors by longjmp; nothing here owns anything that the
  // jump would skip, the writer's destructor runs on the normal return.
  if (setjmp(png_jmpbuf(w.png))) {
    out.clear();
    return out;
  }
  png_set_write_fn(w.png, &out, AppendToString, NoFlush);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height_; ++y) {
    png_write_row(w.png, &rgb_[static_cast<size_t>(y) * width_ * 3]);
  }
  png_write_end(w.png, nullptr);
  return out;
}

bool Raster::WritePng(const std::filesystem::path& path, std::string* err) const {
  std::string png = EncodePng();
  if (png.empty()) {
    if (err) *err = "no se pudo generar la imagen PNG";
    return false;
  }
  if (!util::WriteFileAtomic(path, png)) {
    if (err) *err = "no se pudo escribir " + util::Utf8DeRuta(path);
    return false;
  }
  return true;
}

namespace {

bool DecodificaPng(const std::string& bytes, ImagenPng* imagen, std::string* err) {
  // The simplified API reports libpng's errors in `message` (it catches
  // their longjmp itself), so a damaged file is an answer, not an abort.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  auto falla = [&](const std::string& motivo) {
    if (err) *err = "está dañada o no es un PNG (" + motivo + ")";
    png_image_free(&png);
    return false;
  };
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    return falla(png.message);
  }
  if (static_cast<long>(png.width) * png.height > kMaxPixelesPng) {
    if (err) {
      *err = "es demasiado grande (" + std::to_string(png.width) + " x " +
             std::to_string(png.height) + " pixeles; el máximo es " +
             std::to_string(kMaxPixelesPng) + ")";
    }
    png_image_free(&png);
    return false;
  }
  const bool con_alfa = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = con_alfa ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> pixeles(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixeles.data(), 0, nullptr)) {
    return falla(png.message);
  }
  imagen->ancho = static_cast<int>(png.width);
  imagen->alto = static_cast<int>(png.height);
  if (!con_alfa) {
    imagen->rgb = std::move(pixeles);
    imagen->alfa.clear();
    return true;
  }
  const size_t n = static_cast<size_t>(png.width) * png.height;
  imagen->rgb.resize(n * 3);
  imagen->alfa.resize(n);
  for (size_t i = 0; i < n; ++i) {
    imagen->rgb[i * 3] = pixeles[i * 4];
    imagen->rgb[i * 3 + 1] = pixeles[i * 4 + 1];
    imagen->rgb[i * 3 + 2] = pixeles[i * 4 + 2];
    imagen->alfa[i] = pixeles[i * 4 + 3];
  }
  return true;
}

// The file of the compressed planes: a header, the planes, and a hash of
// all that precedes it (a file cut short or altered is not believed).
//   "ZORBELPX2\n"  magic
//   u64 u64        the PNG's size and hash
//   u32 u32        width, height
//   u32 u32        the sizes of the compressed rgb and alfa (0: opaque)
//   rgb, alfa      the compressed planes, as ImagenFlate keeps them
//   u64            Hash of everything above
constexpr std::string_view kMagia = "ZORBELPX2\n";
constexpr size_t kCabecera = kMagia.size() + 8 + 8 + 4 + 4 + 4 + 4;

// The bytes' two zlib checksums side by side (CRC-32 and Adler-32): enough
// to tell one picture's bytes from another's, not a defence against whoever
// can write the program folder.
uint64_t Hash(std::string_view s) {
  const auto* p = reinterpret_cast<const Bytef*>(s.data());
  return (uint64_t{crc32_z(crc32_z(0, nullptr, 0), p, s.size())} << 32) |
         adler32_z(adler32_z(0, nullptr, 0), p, s.size());
}

template <typename T>
void Pon(std::string* out, T v) {
  out->append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
T Toma(const std::string& s, size_t* pos) {
  T v;
  std::memcpy(&v, s.data() + *pos, sizeof v);
  *pos += sizeof v;
  return v;
}

bool LeePixeles(const std::string& archivo, const std::string& png, ImagenFlate* imagen) {
  if (archivo.size() < kCabecera + 8 || !std::string_view(archivo).starts_with(kMagia)) {
    return false;
  }
  size_t pos = kMagia.size();
  if (Toma<uint64_t>(archivo, &pos) != png.size() || Toma<uint64_t>(archivo, &pos) != Hash(png)) {
    return false;
  }
  const uint32_t ancho = Toma<uint32_t>(archivo, &pos);
  const uint32_t alto = Toma<uint32_t>(archivo, &pos);
  const uint64_t rgb = Toma<uint32_t>(archivo, &pos);
  const uint64_t alfa = Toma<uint32_t>(archivo, &pos);
  if (ancho == 0 || alto == 0 || rgb == 0 ||
      static_cast<uint64_t>(ancho) * alto > static_cast<uint64_t>(kMaxPixelesPng) ||
      archivo.size() != kCabecera + rgb + alfa + 8) {
    return false;
  }
  size_t fin = kCabecera + rgb + alfa;
  if (Toma<uint64_t>(archivo, &fin) !=
      Hash(std::string_view(archivo).substr(0, kCabecera + rgb + alfa))) {
    return false;
  }
  imagen->ancho = static_cast<int>(ancho);
  imagen->alto = static_cast<int>(alto);
  imagen->rgb.assign(archivo, kCabecera, rgb);
  imagen->alfa.assign(archivo, kCabecera + rgb, alfa);
  return true;
}

void GuardaPixeles(const std::filesystem::path& ruta, const std::string& png,
                   const ImagenFlate& imagen) {
  std::string out;
  out.reserve(kCabecera + imagen.rgb.size() + imagen.alfa.size() + 8);
  out.append(kMagia);
  Pon<uint64_t>(&out, png.size());
  Pon<uint64_t>(&out, Hash(png));
  Pon<uint32_t>(&out, static_cast<uint32_t>(imagen.ancho));
  Pon<uint32_t>(&out, static_cast<uint32_t>(imagen.alto));
  Pon<uint32_t>(&out, static_cast<uint32_t>(imagen.rgb.size()));
  Pon<uint32_t>(&out, static_cast<uint32_t>(imagen.alfa.size()));
  out.append(imagen.rgb);
  out.append(imagen.alfa);
  Pon<uint64_t>(&out, Hash(out));
  // A folder the run may not write: the next run decodes the PNG again.
  if (!util::WriteFileAtomic(ruta, out)) return;
  std::error_code ec;
  std::filesystem::permissions(
      ruta,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
          std::filesystem::perms::group_read | std::filesystem::perms::others_read,
      ec);
}

// One plane compressed as the PDF library would: one zlib stream at the
// default level. Empty only when zlib fails (memory).
std::string Comprime(const std::vector<uint8_t>& muestras) {
  uLongf n = compressBound(muestras.size());
  std::string out(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, muestras.data(), muestras.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(n);
  return out;
}

// The picture file's bytes; nothing, with the reason in `*err`, when it
// cannot be read.
std::optional<std::string> LeeArchivo(const std::filesystem::path& path, std::string* err) {
  std::string motivo;
  std::optional<std::string> bytes = util::ReadInputFile(path, &motivo);
  if (!bytes && err) *err = motivo;
  return bytes;
}

}  // namespace

bool LeerPng(const std::filesystem::path& path, ImagenPng* imagen, std::string* err) {
  const std::optional<std::string> bytes = LeeArchivo(path, err);
  return bytes && DecodificaPng(*bytes, imagen, err);
}

std::filesystem::path RutaPixeles(const std::filesystem::path& png) {
  auto ruta = png;
  ruta += ".pixeles";
  return ruta;
}

bool LeerPngGuardado(const std::filesystem::path& path, ImagenFlate* imagen, std::string* err) {
  const std::optional<std::string> bytes = LeeArchivo(path, err);
  if (!bytes) return false;
  const auto ruta = RutaPixeles(path);
  if (std::optional<std::string> guardado = util::ReadInputFile(ruta, nullptr);
      guardado && LeePixeles(*guardado, *bytes, imagen)) {
    return true;
  }
  ImagenPng png;
  if (!DecodificaPng(*bytes, &png, err)) return false;
  imagen->ancho = png.ancho;
  imagen->alto = png.alto;
  imagen->rgb = Comprime(png.rgb);
  imagen->alfa = png.alfa.empty() ? std::string() : Comprime(png.alfa);
  if (imagen->rgb.empty() || (!png.alfa.empty() && imagen->alfa.empty())) {
    if (err) *err = "no se pudo comprimir (falta memoria)";
    return false;
  }
  GuardaPixeles(ruta, *bytes, *imagen);
  return true;
}

}  // namespace zorbel::printing
