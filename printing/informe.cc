#include "printing/informe.h"

#include <hpdf.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "printing/raster.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::printing {

namespace {

// How libharu names the filter of a stream it compresses.
constexpr const char* kFiltroFlate = "/Filter [ /FlateDecode ]\012";

constexpr char kPagina = '\x01';   // {#pagina} inside resolved text
constexpr char kPaginas = '\x02';  // {#paginas}
constexpr double kInterlinea = 1.2;

// libharu reports through a callback; we only record the error and check
// after each call that can fail (no unwinding through C frames).
struct ErrorHpdf {
  HPDF_STATUS codigo = 0;
  HPDF_STATUS detalle = 0;
};

void AlError(HPDF_STATUS codigo, HPDF_STATUS detalle, void* datos) {
  auto* e = static_cast<ErrorHpdf*>(datos);
  if (e->codigo == 0) {
    e->codigo = codigo;
    e->detalle = detalle;
  }
}

struct LiberaDoc {
  void operator()(HPDF_Doc d) const { HPDF_Free(d); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, LiberaDoc>;

std::string Hex(HPDF_STATUS s) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04lX", static_cast<unsigned long>(s));
  return b;
}

// A base-14 font with the widths of its 256 Windows-1252 characters.
struct Fuente {
  HPDF_Font font = nullptr;
  std::array<double, 256> ancho{};  // in thousandths of the size

  double Mide(std::string_view s, double tam) const {
    double w = 0;
    for (unsigned char c : s) w += ancho[c];
    return w * tam / 1000.0;
  }
};

// The row of a band being laid out.
struct Fila {
  const std::vector<TColumna>* columnas = nullptr;
  const std::vector<std::string>* valores = nullptr;

  std::string Valor(std::string_view col) const {
    if (!columnas || !valores) return {};
    for (size_t i = 0; i < columnas->size() && i < valores->size(); ++i) {
      if ((*columnas)[i].Nombre == col) return (*valores)[i];
    }
    return {};
  }
};

// One drawing operation placed on a sheet; y from the top of the sheet.
struct Trazo {
  const Elemento* e = nullptr;
  double x = 0, y = 0, ancho = 0, alto = 0;  // linea: end point in ancho, alto
  const Fuente* fuente = nullptr;
  double tam = 0;
  double desplaza = 0;              // vertical offset of the first line (medio)
  std::vector<std::string> lineas;  // Windows-1252
  std::optional<ColorRGB> relleno;  // caja: overrides the element's fill
};

struct Disposicion {
  double alto = 0;
  std::vector<Trazo> trazos;  // relative to the block's top-left corner
};

struct Hoja {
  const PaginaDiseno* pagina = nullptr;
  std::vector<Trazo> trazos;
};

class Maquetador {
 public:
  Maquetador(HPDF_Doc doc, ErrorHpdf& error,
             const std::map<std::string, std::string, std::less<>>& params,
             const std::filesystem::path& archivo)
      : doc_(doc), error_(error), params_(params), archivo_(archivo) {}

  // Lays the layout out, handing each sheet to `lista` as soon as it is
  // full, so only one sheet is held at a time; returns how many there were.
  int Maqueta(const Diseno& d, const TRvReport::Conexiones& conexiones,
              const std::function<void(const Hoja&)>& lista);
  // Draws sheet `numero` of `total`.
  void Dibuja(const Hoja& h, int numero, int total, const std::string& marca);

 private:
  [[noreturn]] void FallaHpdf(const std::string& que) const {
    throw ReportError("Error de la biblioteca PDF al " + que + " (" + util::Utf8DeRuta(archivo_) +
                      "): código " + Hex(error_.codigo) + ", detalle " + Hex(error_.detalle));
  }
  const Fuente& ObtenFuente(const std::string& familia, bool negrita);
  std::string Valor(const std::string& nombre, const Fila* fila) const;
  bool Cumple(const Condicion& c, const Fila* fila) const;
  std::string Resuelve(const std::string& plantilla, const Fila* fila) const;
  std::vector<std::string> Envuelve(const Fuente& f, double tam, const std::string& texto,
                                    double ancho) const;
  Disposicion Dispone(const Bloque& b, const Fila* fila);
  HPDF_Image Imagen(const Elemento& e);
  HPDF_Image ImagenPng(const std::filesystem::path& archivo, const Elemento& e);
  // An image of libharu made of one plane already compressed (ImagenFlate).
  HPDF_Image ImagenComprimida(int ancho, int alto, HPDF_ColorSpace espacio,
                              const std::string& flate);
  void DibujaMarca(HPDF_Page page, double ancho, double alto, const std::string& marca);

  HPDF_Doc doc_;
  ErrorHpdf& error_;
  const std::map<std::string, std::string, std::less<>>& params_;
  const std::filesystem::path& archivo_;
  std::map<std::string, Fuente> fuentes_;
  std::map<const Elemento*, HPDF_Image> imagenes_;
  HPDF_ExtGState transparente_ = nullptr;
};

const Fuente& Maquetador::ObtenFuente(const std::string& familia, bool negrita) {
  std::string nombre = familia == "Times" ? (negrita ? "Times-Bold" : "Times-Roman")
                                          : familia + (negrita ? "-Bold" : "");
  auto it = fuentes_.find(nombre);
  if (it != fuentes_.end()) return it->second;
  Fuente f;
  f.font = HPDF_GetFont(doc_, nombre.c_str(), "WinAnsiEncoding");
  if (!f.font) FallaHpdf("cargar la fuente " + nombre);
  for (int c = 0; c < 256; ++c) {
    HPDF_BYTE b = static_cast<HPDF_BYTE>(c);
    f.ancho[c] = HPDF_Font_TextWidth(f.font, &b, 1).width;
  }
  return fuentes_.emplace(nombre, f).first->second;
}

std::string Maquetador::Valor(const std::string& nombre, const Fila* fila) const {
  if (!nombre.empty() && nombre[0] == '.') return fila ? fila->Valor(nombre.substr(1)) : "";
  auto it = params_.find(nombre);
  return it == params_.end() ? std::string() : it->second;
}

bool Maquetador::Cumple(const Condicion& c, const Fila* fila) const {
  if (c.nombre.empty()) return true;
  std::string v = util::Trim(Valor(c.nombre, fila));
  bool si = c.comparar ? v == c.valor : !v.empty();
  return c.negada ? !si : si;
}

std::string Maquetador::Resuelve(const std::string& p, const Fila* fila) const {
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    if ((p[i] == '{' || p[i] == '}') && i + 1 < p.size() && p[i + 1] == p[i]) {
      out += p[i++];
    } else if (p[i] == '{') {
      size_t fin = p.find('}', i);  // checked when the layout was read
      std::string nombre = p.substr(i + 1, fin - i - 1);
      if (nombre == "#pagina") {
        out += kPagina;
      } else if (nombre == "#paginas") {
        out += kPaginas;
      } else {
        // Values are data: control characters other than line breaks print
        // as blanks, so they can never pose as page numbers.
        for (char c : Valor(nombre, fila)) {
          out += (static_cast<unsigned char>(c) < 0x20 && c != '\n') ? ' ' : c;
        }
      }
      i = fin;
    } else {
      out += p[i];
    }
  }
  return util::Utf8ToCp1252(out);
}

std::vector<std::string> Maquetador::Envuelve(const Fuente& f, double tam, const std::string& texto,
                                              double ancho) const {
  std::vector<std::string> lineas;
  size_t inicio = 0;
  while (true) {
    size_t fin = texto.find('\n', inicio);
    std::string parrafo = texto.substr(inicio, fin == std::string::npos ? fin : fin - inicio);
    if (!parrafo.empty() && parrafo.back() == '\r') parrafo.pop_back();
    std::string linea;
    size_t i = 0;
    while (i <= parrafo.size()) {
      size_t esp = parrafo.find(' ', i);
      if (esp == std::string::npos) esp = parrafo.size();
      std::string palabra = parrafo.substr(i, esp - i);
      i = esp + 1;
      std::string candidato = linea.empty() ? palabra : linea + " " + palabra;
      if (f.Mide(candidato, tam) <= ancho) {
        linea = std::move(candidato);
        continue;
      }
      if (!linea.empty()) lineas.push_back(std::move(linea));
      linea.clear();
      // A word wider than the field is split where it reaches the edge.
      while (f.Mide(palabra, tam) > ancho) {
        size_t n = 0;
        double w = 0;
        while (n < palabra.size() &&
               w + f.ancho[static_cast<unsigned char>(palabra[n])] * tam / 1000.0 <= ancho) {
          w += f.ancho[static_cast<unsigned char>(palabra[n])] * tam / 1000.0;
          ++n;
        }
        if (n == 0) n = 1;
        lineas.push_back(palabra.substr(0, n));
        palabra.erase(0, n);
      }
      linea = std::move(palabra);
    }
    lineas.push_back(std::move(linea));
    if (fin == std::string::npos) break;
    inicio = fin + 1;
  }
  return lineas;
}

Disposicion Maquetador::Dispone(const Bloque& b, const Fila* fila) {
  Disposicion d;
  double crece = 0;
  for (const Elemento& e : b.elementos) {
    if (!Cumple(e.si, fila)) continue;
    Trazo t;
    t.e = &e;
    t.x = e.x, t.y = e.y, t.ancho = e.ancho, t.alto = e.alto;
    if (e.tipo == Elemento::Tipo::texto) {
      const Fuente& f = ObtenFuente(e.fuente, e.negrita);
      t.fuente = &f;
      t.tam = e.tam;
      std::string texto = Resuelve(e.contenido, fila);
      bool paginado = texto.find_first_of(std::string{kPagina, kPaginas}) != std::string::npos;
      if (paginado) {
        t.lineas.push_back(texto);  // measured when drawn, with the real numbers
      } else if (!e.ajuste && texto.find('\n') == std::string::npos &&
                 f.Mide(texto, e.tam) > e.ancho) {
        // Shrink to fit one line, down to the minimum; otherwise wrap.
        double minimo = e.tam_minimo > 0 ? std::min(e.tam_minimo, e.tam)
                                         : std::max(5.0, std::floor(e.tam * 0.75 * 4) / 4);
        double tam = e.tam;
        while (tam - 0.25 >= minimo && f.Mide(texto, tam) > e.ancho) tam -= 0.25;
        if (f.Mide(texto, tam) <= e.ancho) {
          t.tam = tam;
          t.lineas.push_back(texto);
        } else {
          t.lineas = Envuelve(f, e.tam, texto, e.ancho);
        }
      } else {
        t.lineas = Envuelve(f, e.tam, texto, e.ancho);
      }
      double alto = static_cast<double>(t.lineas.size()) * t.tam * kInterlinea;
      if (e.medio && alto < e.alto) t.desplaza = (e.alto - alto) / 2;
      crece = std::max(crece, alto - e.alto);
    }
    d.trazos.push_back(std::move(t));
  }
  d.alto = b.alto + crece;
  if (crece > 0) {
    for (Trazo& t : d.trazos) {
      if (!t.e->estira) continue;
      if (t.e->tipo == Elemento::Tipo::caja) t.alto += crece;
      if (t.e->tipo == Elemento::Tipo::linea) {
        // A level line keeps to the bottom of the block; any other grows
        // downwards from its start.
        if (t.alto == t.y) t.y += crece;
        t.alto += crece;
      }
    }
  }
  return d;
}

void Coloca(std::vector<Trazo>& destino, const Disposicion& d, double x, double y) {
  for (Trazo t : d.trazos) {
    t.x += x;
    t.y += y;
    if (t.e->tipo == Elemento::Tipo::linea) {
      t.ancho += x;
      t.alto += y;
    }
    destino.push_back(std::move(t));
  }
}

int Maquetador::Maqueta(const Diseno& diseno, const TRvReport::Conexiones& conexiones,
                        const std::function<void(const Hoja&)>& lista) {
  int cuenta = 0;
  Hoja hoja;
  for (const PaginaDiseno& p : diseno.paginas) {
    if (!Cumple(p.si, nullptr)) continue;
    const Disposicion enc = Dispone(p.encabezado, nullptr);
    const Disposicion pie = Dispone(p.pie, nullptr);
    const double arriba = p.margen_sup + enc.alto;
    const double abajo = p.alto - p.margen_inf - pie.alto;
    const double x = p.margen_izq;
    if (abajo - arriba < 36) {
      throw ReportError("El encabezado y el pie de la página " + p.nombre + " de " +
                        util::Utf8DeRuta(archivo_) + " no dejan lugar al contenido");
    }
    double cursor = 0;
    auto nueva_hoja = [&] {
      if (hoja.pagina) lista(hoja);
      hoja.pagina = &p;
      hoja.trazos.clear();
      ++cuenta;
      Coloca(hoja.trazos, enc, x, p.margen_sup);
      Coloca(hoja.trazos, pie, x, abajo);
      cursor = arriba;
    };
    auto no_cabe = [&](const std::string& que) {
      throw ReportError(que + " de la página " + p.nombre + " de " + util::Utf8DeRuta(archivo_) +
                        " es más alto que una hoja y no se puede imprimir completo");
    };
    nueva_hoja();
    for (size_t n = 0; n < p.cuerpo.size(); ++n) {
      const Parte& parte = p.cuerpo[n];
      if (!parte.banda) {
        if (!Cumple(parte.bloque.si, nullptr)) continue;
        Disposicion d = Dispone(parte.bloque, nullptr);
        if (d.alto > abajo - arriba) no_cabe("Una sección");
        // The sections kept with this one go to the next sheet with it
        // when together they fit on a sheet.
        double grupo = d.alto;
        for (size_t k = n + 1; k < p.cuerpo.size() && !p.cuerpo[k].banda && p.cuerpo[k].junto;
             ++k) {
          if (Cumple(p.cuerpo[k].bloque.si, nullptr)) {
            grupo += Dispone(p.cuerpo[k].bloque, nullptr).alto;
          }
        }
        if (cursor + d.alto > abajo + 0.01 ||
            (cursor + grupo > abajo + 0.01 && grupo <= abajo - arriba && cursor > arriba + 0.01)) {
          nueva_hoja();
        }
        Coloca(hoja.trazos, d, x, cursor);
        cursor += d.alto;
        continue;
      }
      if (!Cumple(parte.si, nullptr)) continue;
      TDataConnection* c = conexiones ? conexiones(parte.conexion) : nullptr;
      if (!c) continue;  // a band on a connection we do not have is skipped
      const int filas = c->Open();
      const std::vector<TColumna> columnas = c->GetCols();
      const Disposicion titulos = Dispone(parte.titulos, nullptr);
      bool con_titulos = false;
      for (int i = 0; i < filas; ++i) {
        const std::vector<std::string> valores = c->GetRow(i);
        Fila fila{&columnas, &valores};
        Disposicion d;
        for (size_t k = 0; k <= parte.mas_filas.size(); ++k) {
          const Bloque& b = k == 0 ? parte.bloque : parte.mas_filas[k - 1];
          if (!Cumple(b.si, &fila)) continue;
          Disposicion parcial = Dispone(b, &fila);
          Coloca(d.trazos, parcial, 0, d.alto);
          d.alto += parcial.alto;
        }
        if (d.alto + titulos.alto > abajo - arriba) no_cabe("Un renglón de " + parte.conexion);
        if (cursor + d.alto + (con_titulos ? 0 : titulos.alto) > abajo + 0.01) {
          nueva_hoja();
          con_titulos = false;
        }
        if (!con_titulos) {
          Coloca(hoja.trazos, titulos, x, cursor);
          cursor += titulos.alto;
          con_titulos = true;
        }
        if (parte.cebra && i % 2 == 1) {
          static const Elemento kFondo = [] {
            Elemento e;
            e.tipo = Elemento::Tipo::caja;
            e.trazo = false;
            return e;
          }();
          Trazo fondo;
          fondo.e = &kFondo;
          fondo.x = x;
          fondo.y = cursor;
          fondo.ancho = p.ancho - p.margen_izq - p.margen_der;
          fondo.alto = d.alto;
          fondo.relleno = parte.cebra;
          hoja.trazos.push_back(std::move(fondo));
        }
        Coloca(hoja.trazos, d, x, cursor);
        cursor += d.alto;
      }
    }
  }
  if (cuenta == 0) {
    throw ReportError("El diseño " + util::Utf8DeRuta(archivo_) + " no tiene páginas que imprimir");
  }
  lista(hoja);
  return cuenta;
}

HPDF_Image Maquetador::Imagen(const Elemento& e) {
  auto it = imagenes_.find(&e);
  if (it != imagenes_.end()) return it->second;
  HPDF_Image img = nullptr;
  const ContenidoImagen& c = e.imagen;
  if (c.imagen && c.imagen->width() > 0 && c.imagen->height() > 0) {
    const Raster& r = *c.imagen;
    std::vector<HPDF_BYTE> gris(static_cast<size_t>(r.width()) * r.height());
    for (int y = 0; y < r.height(); ++y) {
      for (int x = 0; x < r.width(); ++x) {
        Color px = r.Pixel(x, y);
        gris[static_cast<size_t>(y) * r.width() + x] =
            static_cast<HPDF_BYTE>((px.r * 30 + px.g * 59 + px.b * 11) / 100);
      }
    }
    img =
        HPDF_LoadRawImageFromMem(doc_, gris.data(), r.width(), r.height(), HPDF_CS_DEVICE_GRAY, 8);
    if (!img) FallaHpdf("incluir la imagen " + e.nombre);
  } else if (!c.archivo.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(c.archivo, ec)) {
      imagenes_[&e] = nullptr;  // the component stays empty
      return nullptr;
    }
    std::string ext = util::ToLowerAscii(util::Utf8DeRuta(c.archivo.extension()));
    std::string ruta = util::Utf8DeRuta(c.archivo);
    if (ext == ".jpg" || ext == ".jpeg") {
      // Read here and handed over in memory: libharu opens files by a narrow
      // name, which Windows reads in the ANSI code page.
      const std::optional<std::string> jpeg = util::ReadInputFile(c.archivo, nullptr);
      if (jpeg) {
        img = HPDF_LoadJpegImageFromMem(doc_, reinterpret_cast<const HPDF_BYTE*>(jpeg->data()),
                                        static_cast<HPDF_UINT>(jpeg->size()));
      }
    } else {
      img = ImagenPng(c.archivo, e);
    }
    if (!img) {
      throw ReportError("No se pudo leer la imagen " + ruta + " del componente " + e.nombre +
                        " (se admiten PNG y JPEG)");
    }
  }
  imagenes_[&e] = img;
  return img;
}

HPDF_Image Maquetador::ImagenPng(const std::filesystem::path& archivo, const Elemento& e) {
  // Decoded here, never by libharu: its PNG reader lets libpng abort the
  // process on a damaged file. The planes come compressed (and usually
  // from the file kept beside the picture), so nothing is decoded nor
  // compressed again on a later run.
  ImagenFlate png;
  std::string error;
  if (!LeerPngGuardado(archivo, &png, &error)) {
    throw ReportError("No se pudo leer la imagen " + util::Utf8DeRuta(archivo) +
                      " del componente " + e.nombre + ": " + error);
  }
  HPDF_Image img = ImagenComprimida(png.ancho, png.alto, HPDF_CS_DEVICE_RGB, png.rgb);
  if (!img) FallaHpdf("incluir la imagen " + util::Utf8DeRuta(archivo));
  if (!png.alfa.empty()) {
    HPDF_Image mascara = ImagenComprimida(png.ancho, png.alto, HPDF_CS_DEVICE_GRAY, png.alfa);
    if (!mascara || HPDF_Image_AddSMask(img, mascara) != HPDF_OK) {
      FallaHpdf("incluir la transparencia de la imagen " + util::Utf8DeRuta(archivo));
    }
  }
  return img;
}

namespace {

// Written among an image's keys in place of the filter libharu would add
// for a stream it compresses itself, in its very words.
HPDF_STATUS EscribeFiltroFlate(HPDF_Dict, HPDF_Stream stream) {
  return HPDF_Stream_WriteStr(stream, kFiltroFlate);
}

}  // namespace

HPDF_Image Maquetador::ImagenComprimida(int ancho, int alto, HPDF_ColorSpace espacio,
                                        const std::string& flate) {
  // libharu makes the image's dictionary as for any raw picture (the
  // samples themselves do not matter: they are replaced at once), then
  // carries the compressed plane as it is: no filter of its own, so it
  // writes the bytes untouched, and ours named among the keys. The PDF is
  // byte for byte the one libharu makes compressing the raw samples.
  const size_t muestras = static_cast<size_t>(ancho) * static_cast<size_t>(alto) *
                          (espacio == HPDF_CS_DEVICE_RGB ? 3u : 1u);
  const std::vector<HPDF_BYTE> ceros(muestras);
  HPDF_Image img = HPDF_LoadRawImageFromMem(doc_, ceros.data(), static_cast<HPDF_UINT>(ancho),
                                            static_cast<HPDF_UINT>(alto), espacio, 8);
  if (!img) return nullptr;
  HPDF_MemStream_FreeData(img->stream);
  if (HPDF_Stream_Write(img->stream, reinterpret_cast<const HPDF_BYTE*>(flate.data()),
                        static_cast<HPDF_UINT>(flate.size())) != HPDF_OK) {
    return nullptr;
  }
  img->filter = HPDF_STREAM_FILTER_NONE;
  img->write_fn = EscribeFiltroFlate;
  return img;
}

void Maquetador::DibujaMarca(HPDF_Page page, double ancho, double alto, const std::string& marca) {
  const std::string texto = util::Utf8ToCp1252(marca);
  const Fuente& f = ObtenFuente("Helvetica", true);
  const double largo = f.Mide(texto, 1);
  if (largo <= 0) return;
  HPDF_Page_GSave(page);
  if (!transparente_) {
    transparente_ = HPDF_CreateExtGState(doc_);
    if (!transparente_) FallaHpdf("preparar la marca " + marca);
    HPDF_ExtGState_SetAlphaFill(transparente_, 0.3f);
  }
  HPDF_Page_SetExtGState(page, transparente_);
  // Across the sheet's diagonal, centred, at most a sixth of its height.
  const double angulo = std::atan2(alto, ancho);
  const double coseno = std::cos(angulo), seno = std::sin(angulo);
  const double tam = std::min(0.75 * std::hypot(ancho, alto) / largo, alto / 6);
  const double w = largo * tam, h = 0.7 * tam;
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, f.font, static_cast<HPDF_REAL>(tam));
  HPDF_Page_SetRGBFill(page, 0.85f, 0.0f, 0.0f);
  HPDF_Page_SetTextMatrix(page, coseno, seno, -seno, coseno,
                          ancho / 2 - (coseno * w - seno * h) / 2,
                          alto / 2 - (seno * w + coseno * h) / 2);
  HPDF_Page_ShowText(page, texto.c_str());
  HPDF_Page_EndText(page);
  HPDF_Page_GRestore(page);
  // And plainly at the top edge, above the layout's margin.
  const double arriba = std::min(9.0, 0.8 * ancho / largo);
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, f.font, static_cast<HPDF_REAL>(arriba));
  HPDF_Page_SetRGBFill(page, 0.85f, 0.0f, 0.0f);
  HPDF_Page_TextOut(page, (ancho - largo * arriba) / 2, alto - 1.3 * arriba, texto.c_str());
  HPDF_Page_EndText(page);
}

void Maquetador::Dibuja(const Hoja& h, int n, int cuenta, const std::string& marca) {
  const std::string total = std::to_string(cuenta);
  HPDF_Page page = HPDF_AddPage(doc_);
  if (!page) FallaHpdf("agregar una hoja");
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(h.pagina->ancho));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(h.pagina->alto));
  const double alto = h.pagina->alto;
  const std::string numero = std::to_string(n);
  for (const Trazo& t : h.trazos) {
    const Elemento& e = *t.e;
    switch (e.tipo) {
      case Elemento::Tipo::caja: {
        const std::optional<ColorRGB>& relleno = t.relleno ? t.relleno : e.relleno;
        if (relleno) {
          HPDF_Page_SetRGBFill(page, relleno->r, relleno->g, relleno->b);
        }
        bool borde = e.trazo && e.grosor > 0;
        if (borde) {
          HPDF_Page_SetLineWidth(page, e.grosor);
          HPDF_Page_SetRGBStroke(page, e.color.r, e.color.g, e.color.b);
        }
        if (!relleno && !borde) break;
        HPDF_Page_Rectangle(page, t.x, alto - t.y - t.alto, t.ancho, t.alto);
        if (relleno && borde) {
          HPDF_Page_FillStroke(page);
        } else if (relleno) {
          HPDF_Page_Fill(page);
        } else {
          HPDF_Page_Stroke(page);
        }
        break;
      }
      case Elemento::Tipo::linea:
        if (e.grosor <= 0) break;
        HPDF_Page_SetLineWidth(page, e.grosor);
        HPDF_Page_SetRGBStroke(page, e.color.r, e.color.g, e.color.b);
        HPDF_Page_MoveTo(page, t.x, alto - t.y);
        HPDF_Page_LineTo(page, t.ancho, alto - t.alto);
        HPDF_Page_Stroke(page);
        break;
      case Elemento::Tipo::imagen: {
        HPDF_Image img = Imagen(e);
        if (!img) break;
        double iw = HPDF_Image_GetWidth(img), ih = HPDF_Image_GetHeight(img);
        if (iw <= 0 || ih <= 0) break;
        double escala = std::min(t.ancho / iw, t.alto / ih);
        double w = iw * escala, hh = ih * escala;
        HPDF_Page_DrawImage(page, img, t.x, alto - t.y - hh, w, hh);
        break;
      }
      case Elemento::Tipo::texto: {
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, t.fuente->font, t.tam);
        HPDF_Page_SetRGBFill(page, e.color.r, e.color.g, e.color.b);
        const double inter = t.tam * kInterlinea;
        for (size_t i = 0; i < t.lineas.size(); ++i) {
          std::string linea = t.lineas[i];
          if (linea.find_first_of(std::string{kPagina, kPaginas}) != std::string::npos) {
            linea = util::ReplaceText(linea, std::string(1, kPagina), numero);
            linea = util::ReplaceText(linea, std::string(1, kPaginas), total);
          }
          double w = t.fuente->Mide(linea, t.tam);
          double x = t.x;
          if (e.alineacion == Alineacion::derecha) x = t.x + t.ancho - w;
          if (e.alineacion == Alineacion::centro) x = t.x + (t.ancho - w) / 2;
          double base = t.y + t.desplaza + static_cast<double>(i) * inter +
                        (inter - 0.925 * t.tam) / 2 + 0.718 * t.tam;
          HPDF_Page_TextOut(page, x, alto - base, linea.c_str());
        }
        HPDF_Page_EndText(page);
        break;
      }
    }
  }
  if (!marca.empty()) DibujaMarca(page, h.pagina->ancho, alto, marca);
  if (error_.codigo != 0) FallaHpdf("dibujar la hoja " + numero);
}

// Lays `copias` copies of `diseno` out into a new libharu document and
// hands it, with the error its handler recorded, to `guardar`, which writes
// it out.
void Componer(const Diseno& diseno, const std::map<std::string, std::string, std::less<>>& params,
              const std::string& marca, const TRvReport::Conexiones& conexiones, int copias,
              const std::function<void(HPDF_Doc, const ErrorHpdf&)>& guardar) {
  ErrorHpdf error;
  DocPtr doc(HPDF_New(&AlError, &error));
  if (!doc) throw ReportError("No se pudo iniciar la biblioteca PDF");
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  Maquetador m(doc.get(), error, params, diseno.archivo);
  // Every copy is laid out afresh: the connections are pulled again. The
  // first pass only counts the sheets ({#paginas}); the second draws each
  // sheet as soon as it is laid out, so memory stays that of one sheet
  // (and of the PDF itself) however many lines the document has.
  for (int i = 0; i < std::max(1, copias); ++i) {
    const int total = m.Maqueta(diseno, conexiones, [](const Hoja&) {});
    int numero = 0;
    m.Maqueta(diseno, conexiones, [&](const Hoja& h) { m.Dibuja(h, ++numero, total, marca); });
  }
  guardar(doc.get(), error);
}

}  // namespace

const std::filesystem::path& TRvReport::Archivo() const {
  static const std::filesystem::path kNinguno;
  return diseno_ ? diseno_->archivo : kNinguno;
}

void TRvReport::Open(const std::filesystem::path& archivo) {
  diseno_.reset();
  diseno_ = CargarDiseno(archivo);
}

PaginaDiseno* TRvReport::FindPage(std::string_view nombre) {
  return diseno_ ? diseno_->BuscarPagina(nombre) : nullptr;
}

void TRvReport::VaciarImagenes(std::string_view nombre) {
  if (!diseno_) return;
  auto vaciar = [&](Bloque& b) {
    for (Elemento& e : b.elementos) {
      if (e.tipo == Elemento::Tipo::imagen && e.nombre == nombre) e.imagen = ContenidoImagen{};
    }
  };
  for (PaginaDiseno& p : diseno_->paginas) {
    vaciar(p.encabezado);
    vaciar(p.pie);
    for (Parte& parte : p.cuerpo) {
      vaciar(parte.bloque);
      vaciar(parte.titulos);
      for (Bloque& b : parte.mas_filas) vaciar(b);
    }
  }
}

const std::string& TRvReport::Param(std::string_view nombre) const {
  static const std::string kVacio;
  auto it = params_.find(nombre);
  return it == params_.end() ? kVacio : it->second;
}

std::string TRvReport::Render(const Conexiones& conexiones, int copias) const {
  if (!diseno_) throw ReportError("No hay un diseño de informe abierto");
  std::string pdf;
  Componer(
      *diseno_, params_, marca_, conexiones, copias, [&](HPDF_Doc doc, const ErrorHpdf& error) {
        if (HPDF_SaveToStream(doc) != HPDF_OK || error.codigo != 0) {
          throw ReportError("No se pudo componer el PDF de " + util::Utf8DeRuta(diseno_->archivo) +
                            ": código " + Hex(error.codigo));
        }
        HPDF_UINT32 tam = HPDF_GetStreamSize(doc);
        pdf.assign(tam, '\0');
        HPDF_UINT32 leido = tam;
        HPDF_STATUS st = HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(pdf.data()), &leido);
        if ((st != HPDF_OK && st != HPDF_STREAM_EOF) || leido != tam) {
          throw ReportError("No se pudo leer el PDF compuesto de " +
                            util::Utf8DeRuta(diseno_->archivo));
        }
        pdf.resize(leido);
      });
  return pdf;
}

void TRvReport::RenderArchivo(const Conexiones& conexiones, const std::filesystem::path& destino,
                              int copias) const {
  // Composed in memory and written by util: libharu opens files by a narrow
  // name, which Windows reads in the ANSI code page ("C:\\Facturación" would
  // be another folder). Written beside `destino` and renamed over it.
  const std::string pdf = Render(conexiones, copias);
  if (!util::WriteFileAtomic(destino, pdf)) {
    throw ReportError("No se pudo escribir el PDF " + util::Utf8DeRuta(destino));
  }
}

}  // namespace zorbel::printing
