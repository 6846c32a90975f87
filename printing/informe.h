#pragma once
// TRvReport: our report engine. It opens a layout file (printing/diseno.h),
// takes named text parameters and the pictures of its image components,
// pulls the data connections that the layout's bands name, lays the pages
// out and writes them as PDF through libharu.
//
// Rendering: the base-14 fonts (never embedded), text in Windows-1252 (the
// UTF-8 texts of the program are converted here; a character outside the
// code page prints as "?"), no compression. A text too long for its field
// first shrinks (down to its minimum size) and then wraps, growing its
// block; nothing is cut. A block taller than a sheet is an error.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "printing/conexiones.h"
#include "printing/diseno.h"

namespace zorbel::printing {

class TRvReport {
 public:
  // The data connection of that component name, or nullptr (the band is
  // then skipped).
  using Conexiones = std::function<TDataConnection*(std::string_view)>;

  // Loads the layout file (replacing any open one). Throws ReportError.
  void Open(const std::filesystem::path& archivo);
  void Close() { diseno_.reset(); }
  bool Abierto() const { return diseno_.has_value(); }
  const std::filesystem::path& Archivo() const;

  // The page of that name of the open layout; nullptr when there is none.
  PaginaDiseno* FindPage(std::string_view nombre);
  // Every image component of that name, on every page of the open layout,
  // shows nothing (neither its layout file nor a picture set before).
  void VaciarImagenes(std::string_view nombre);

  void ClearParams() { params_.clear(); }
  void SetParam(std::string_view nombre, std::string valor) {
    params_.insert_or_assign(std::string(nombre), std::move(valor));
  }
  bool HasParam(std::string_view nombre) const { return params_.find(nombre) != params_.end(); }
  // The parameter's value; empty when it was never set.
  const std::string& Param(std::string_view nombre) const;

  // A text drawn across every sheet (large, diagonal, half-transparent red,
  // and once more at the top edge), over whatever the layout prints, so no
  // layout can leave it out; empty (the default) draws nothing.
  void SetMarca(std::string texto) { marca_ = std::move(texto); }
  const std::string& Marca() const { return marca_; }

  // Lays out the open layout `copias` times (at least once) and returns the
  // PDF file's bytes. Each copy is laid out twice, the first time only to
  // count its sheets, so the connections are pulled twice a copy; the
  // second time each sheet is drawn as soon as it is full, so the layout
  // holds one sheet at a time however many rows a band has. Throws ReportError (no layout open,
  // content that does not fit a sheet, an image file that cannot be read, a libharu failure);
  // exceptions of the connections pass through.
  std::string Render(const Conexiones& conexiones, int copias = 1) const;
  // The same, written to `destino` through a temporary file beside it
  // renamed over it (on any failure nothing new stands at `destino`); the
  // file is written by util, by its UTF-16 name on Windows. Throws as
  // Render, and ReportError when the file cannot be written.
  void RenderArchivo(const Conexiones& conexiones, const std::filesystem::path& destino,
                     int copias = 1) const;

 private:
  std::optional<Diseno> diseno_;
  std::map<std::string, std::string, std::less<>> params_;
  std::string marca_;
};

}  // namespace zorbel::printing
