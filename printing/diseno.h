#pragma once
// The report layout: the file format of our printed documents (described
// with an annotated example in printing/disenos/FORMATO.md) and the model
// it reads into. A layout holds named pages; each page has a header and a
// footer repeated on every sheet and a body that flows down the sheets:
// sections, and data bands that repeat one row block per row of a data
// connection under column titles repeated on every sheet.
//
// Distances are millimetres in the file and points (1/72 inch) in the
// model, measured from the top-left corner of the block that holds them.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printing/raster.h"

namespace zorbel::printing {

// A layout that cannot be read, or a report that cannot be laid out or
// written. The message names the file (and the line) and says why.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows an element, a section or a page only when it holds: the value of
// `nombre` (a parameter, or ".Columna" for a column of the band's row) is
// not blank; with `negada`, when it is blank; with `comparar`, when the
// value equals (or, negated, differs from) `valor`.
struct Condicion {
  std::string nombre;  // empty: always shown
  bool negada = false;
  bool comparar = false;
  std::string valor;
};

struct ColorRGB {
  double r = 0, g = 0, b = 0;  // 0..1
};

enum class Alineacion { izquierda, centro, derecha };

// The content of an image component: a file, a picture in memory, or
// nothing. The layout may name a file (relative to the layout's folder);
// the program may replace it before the report runs.
struct ContenidoImagen {
  std::filesystem::path archivo;
  std::shared_ptr<const Raster> imagen;
};

struct Elemento {
  enum class Tipo { texto, linea, caja, imagen } tipo = Tipo::texto;
  double x = 0, y = 0, ancho = 0, alto = 0;  // linea: x,y to ancho,alto (the end point)
  Condicion si;
  // texto
  std::string contenido;  // with {Parametro}, {.Columna}, {#pagina}, {#paginas}
  std::string fuente = "Helvetica";
  double tam = 8;
  double tam_minimo = 0;  // 0: the default of the shrink rule
  bool negrita = false;
  bool ajuste = false;  // wraps at its size instead of shrinking first
  bool medio = false;   // centred vertically in its height
  Alineacion alineacion = Alineacion::izquierda;
  ColorRGB color;
  // linea, caja
  double grosor = 0.5;
  std::optional<ColorRGB> relleno;  // caja
  bool trazo = true;                // caja: draws its border
  bool estira = false;  // grows with its block (a level line moves down with its bottom)
  // imagen
  std::string nombre;
  ContenidoImagen imagen;
};

struct Bloque {
  double alto = 0;
  Condicion si;
  std::vector<Elemento> elementos;
};

// A body part: a section (one block) or a data band.
struct Parte {
  bool banda = false;
  Bloque bloque;         // the section, or the band's row block
  std::string conexion;  // band: the data connection's component name
  Condicion si;          // band
  Bloque titulos;        // band: column titles, repeated on every sheet
  // band: the row blocks after the first `fila` (in `bloque`). Each row
  // prints every row block whose condition holds, one under the other.
  std::vector<Bloque> mas_filas;
  bool con_fila = false;          // band: its first `fila` was read
  std::optional<ColorRGB> cebra;  // band: shading of every second row
  // section: stays on the sheet of the section before it (`junto`): a
  // section and the `junto` sections right after it start a new sheet
  // together when they fit on one but not on what is left of this one.
  bool junto = false;
};

struct PaginaDiseno {
  std::string nombre;
  Condicion si;
  double ancho = 612, alto = 792;  // letter
  double margen_sup = 28.35, margen_der = 28.35, margen_inf = 28.35, margen_izq = 28.35;
  Bloque encabezado;
  Bloque pie;
  std::vector<Parte> cuerpo;

  // The image component of that name on this page; nullptr when there is none.
  Elemento* BuscarImagen(std::string_view nombre);
};

struct Diseno {
  std::filesystem::path archivo;
  std::vector<PaginaDiseno> paginas;

  PaginaDiseno* BuscarPagina(std::string_view nombre);
};

// Reads layout text; `archivo` names it in messages and anchors the image
// files it names. Throws ReportError "Error en el diseño <archivo>, línea
// <n>: <motivo>" for anything it does not understand.
Diseno LeerDiseno(std::string_view texto, const std::filesystem::path& archivo);
// Reads the layout file. Throws ReportError "No existe el diseño del
// informe: <archivo>" when it is missing, and as LeerDiseno otherwise.
Diseno CargarDiseno(const std::filesystem::path& archivo);

}  // namespace zorbel::printing
