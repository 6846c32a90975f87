// The report engine: the layout file, parameters, bands flowing over
// sheets, and the fitting rule, read back from the PDF through poppler.
#include "printing/informe.h"

#include <gtest/gtest.h>
#include <hpdf.h>
#include <png.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "printing/pdf_prueba.h"
#include "printing/raster.h"
#include "util/file.h"

namespace zorbel::printing {
namespace {

namespace fs = std::filesystem;
using namespace prueba;

TEST(DisenoTest, MalformedLayoutNamesFileAndLine) {
  struct Caso {
    const char* texto;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"", "línea 1: el archivo está vacío"},
      {"pagina X\n", "línea 1: el archivo debe comenzar con \"diseno 1\""},
      {"diseno 1\ntexto 0 0 10 5 : hola\n", "línea 2: \"texto\" antes de la primera \"pagina\""},
      {"diseno 1\npagina P\ntexto 0 0 10 5 : x\n", "línea 3: el elemento debe ir dentro"},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 diez 5 : x\n",
       "línea 4: \"diez\" no es un número"},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 10 5 : {Total\n", "línea 4: falta \"}\""},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 10 5 : a}b\n", "línea 4: \"}\" sin \"{\""},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 10 5 : {#hoja}\n",
       "línea 4: \"{#hoja}\" no existe"},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 10 5\n", "línea 4: falta \" : \""},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 10 5 grande : x\n",
       "línea 4: opción desconocida \"grande\""},
      {"diseno 1\npagina P\nseccion 5\n  caja 0 0 10 5 relleno azul\n",
       "línea 4: \"azul\" no es un color"},
      {"diseno 1\npagina P\nseccion 5\n  texto 0 0 10 5 fuente Arial : x\n",
       "línea 4: la fuente \"Arial\""},
      {"diseno 1\npagina P\nfila 5\n", "línea 3: \"fila\" va dentro de una banda"},
      {"diseno 1\npagina P\nbanda C\ntitulos 5 si X\n", "línea 4: \"titulos\" no lleva condición"},
      {"diseno 1\npagina P\nbanda C\ntitulos 5\n  imagen Q 0 0 10\n", "línea 5: faltan datos"},
      {"diseno 1\npagina P\nseccion 5 si\n", "línea 3: falta la condición"},
      {"diseno 1\npagina P\nmarco 5\n", "línea 3: palabra desconocida \"marco\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    try {
      LeerDiseno(c.texto, "malo.zrl");
      ADD_FAILURE() << "se leyó";
    } catch (const ReportError& e) {
      EXPECT_NE(
          std::string(e.what()).find("Error en el diseño malo.zrl, " + std::string(c.mensaje)),
          std::string::npos)
          << e.what();
    }
  }
}

TEST(DisenoTest, MissingLayoutFileIsNamed) {
  TRvReport r;
  try {
    r.Open("/no/existe/Factura.zrl");
    FAIL();
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "No existe el diseño del informe: /no/existe/Factura.zrl");
  }
  EXPECT_FALSE(r.Abierto());
  EXPECT_THROW(r.Render(nullptr), ReportError);
}

TEST(DisenoTest, ShippedLayoutsRead) {
  for (const char* n : {"FacturaV40.zrl", "FacturaV33.zrl", "PagosV40.zrl"}) {
    SCOPED_TRACE(n);
    Diseno d = CargarDiseno(DisenosFuente() / n);
    ASSERT_NE(d.BuscarPagina("Report2.MainPage"), nullptr);
    EXPECT_NE(d.BuscarPagina("Report2.MainPage")->BuscarImagen("QRCode"), nullptr);
    EXPECT_NE(d.BuscarPagina("Report2.MainPage")->BuscarImagen("Bitmap1"), nullptr);
  }
}

TEST(DisenoTest, DocumentedExampleReads) {
  auto md = util::ReadFile(DisenosFuente() / "FORMATO.md");
  ASSERT_TRUE(md);
  const size_t ini = md->find("```\ndiseno 1");
  ASSERT_NE(ini, std::string::npos);
  const size_t fin = md->find("```", ini + 3);
  Diseno d = LeerDiseno(md->substr(ini + 4, fin - ini - 4), "FORMATO.md");
  ASSERT_EQ(d.paginas.size(), 1u);
  EXPECT_EQ(d.paginas[0].cuerpo.size(), 3u);
  EXPECT_EQ(d.paginas[0].cuerpo[0].bloque.elementos[0].contenido, "{.Descripcion}");
}

// A connection of `filas` rows with the columns Clave and Descripcion.
class Conexion {
 public:
  Conexion(int filas, std::string descripcion) : filas_(filas), desc_(std::move(descripcion)) {
    c_.OnOpen = [this](TDataConnection& c) { c.SetDataRows(filas_); };
    c_.OnGetCols = [](TDataConnection& c) {
      c.WriteField("Clave", TTipoDato::string, 8);
      c.WriteField("Descripcion", TTipoDato::string, 16);
    };
    c_.OnGetRow = [this](TDataConnection& c) {
      c.WriteStrData("R" + std::to_string(c.DataIndex() + 1));
      c.WriteStrData(desc_ + " fin" + std::to_string(c.DataIndex() + 1));
    };
  }
  TRvReport::Conexiones Busca() {
    return [this](std::string_view n) { return n == "Lineas" ? &c_ : nullptr; };
  }

 private:
  int filas_;
  std::string desc_;
  TDataConnection c_{"Lineas"};
};

const char kDisenoLineas[] = R"(diseno 1
pagina Report2.MainPage
papel 100 120
margenes 8 8 8 8
encabezado 10
  texto 0 0 84 5 tam 10 negrita : Encabezado {Titulo}
pie 6
  texto 0 1 84 4 derecha : Página {#pagina} de {#paginas}
seccion 6 si NoExiste
  texto 0 0 84 5 : nunca
banda Otra
fila 5
  texto 0 0 84 5 : tampoco
banda Lineas cebra EEEEEE
titulos 6
  caja 0 0 84 6 relleno 333333 sinborde
  texto 1 1 20 4 color FFFFFF : CLAVE
  texto 22 1 60 4 color FFFFFF : DESCRIPCION
fila 5
  texto 1 0.5 20 4 : {.Clave}
  texto 22 0.5 60 4 ajuste : {.Descripcion}
  linea 0 5 84 5 grosor 0.2 estira
seccion 8
  texto 0 1 84 5 : Vacio:[{SinValor}] Fin
)";

TEST(InformeTest, BandFlowsOverSheetsWithTitlesAndPageNumbers) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("informe");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "lineas.zrl", kDisenoLineas));
  TRvReport r;
  r.Open(carpeta / "lineas.zrl");
  r.SetParam("Titulo", "Ñandú & Cía");
  Conexion c(40, "una descripción larga que no cabe en un renglón y se ajusta a su columna");
  const fs::path pdf = carpeta / "lineas.pdf";
  ASSERT_TRUE(util::WriteFileAtomic(pdf, r.Render(c.Busca())));

  const int hojas = Paginas(pdf);
  ASSERT_GE(hojas, 3);
  for (int h = 1; h <= hojas; ++h) {
    SCOPED_TRACE(h);
    const std::string t = TextoPdf(pdf, "-f " + std::to_string(h) + " -l " + std::to_string(h));
    EXPECT_NE(t.find("Encabezado Ñandú & Cía"), std::string::npos);
    // Column titles on every sheet that holds rows of the band.
    EXPECT_EQ(t.find("CLAVE") != std::string::npos, t.find(" fin") != std::string::npos);
    EXPECT_NE(t.find("Página " + std::to_string(h) + " de " + std::to_string(hojas)),
              std::string::npos);
  }
  const std::string todo = SinBlancos(TextoPdf(pdf));
  for (int i = 1; i <= 40; ++i) {
    EXPECT_NE(todo.find("R" + std::to_string(i) + "una"), std::string::npos) << i;
    EXPECT_NE(todo.find("fin" + std::to_string(i)), std::string::npos) << i;
  }
  EXPECT_EQ(todo.find("nunca"), std::string::npos);
  EXPECT_EQ(todo.find("tampoco"), std::string::npos);
  EXPECT_NE(todo.find("Vacio:[]Fin"), std::string::npos);
  SinEncimarse(Cajas(pdf));
}

// A band of several row blocks: a row prints each one whose condition
// holds, one under the other, and they never part across sheets (a group's
// heading stays with its first row).
TEST(InformeTest, ARowPrintsEveryRowBlockWhoseConditionHolds) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("informe_grupos");
  const std::string diseno = R"(diseno 1
pagina Report2.MainPage
papel 100 120
margenes 8 8 8 8
banda Lineas
titulos 6
  texto 1 1 20 4 : CLAVE
fila 9 si .Clave=R1
  texto 1 1 80 4 : GRUPO UNO
fila 9 si .Clave=R17
  texto 1 1 80 4 : GRUPO DOS
fila 5
  texto 1 0.5 20 4 : {.Clave}
  texto 22 0.5 60 4 : {.Descripcion}
)";
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "grupos.zrl", diseno));
  TRvReport r;
  r.Open(carpeta / "grupos.zrl");
  Conexion c(24, "x");
  const fs::path pdf = carpeta / "grupos.pdf";
  ASSERT_TRUE(util::WriteFileAtomic(pdf, r.Render(c.Busca())));
  // 104 mm of body: the titles, the first heading and 16 rows take 95; the
  // 17th row alone would fit, with its heading it goes to the next sheet.
  ASSERT_EQ(Paginas(pdf), 2);
  const std::string uno = SinBlancos(TextoPdf(pdf, "-f 1 -l 1"));
  const std::string dos = SinBlancos(TextoPdf(pdf, "-f 2 -l 2"));
  EXPECT_NE(uno.find("CLAVEGRUPOUNOR1x"), std::string::npos) << uno;
  EXPECT_NE(uno.find("R16xfin16"), std::string::npos) << uno;
  EXPECT_EQ(uno.find("GRUPODOS"), std::string::npos) << uno;
  EXPECT_NE(dos.find("CLAVEGRUPODOSR17x"), std::string::npos) << dos;
  EXPECT_EQ(dos.find("GRUPOUNO"), std::string::npos) << dos;
}

TEST(InformeTest, LongTextShrinksThenWrapsAndNothingIsCut) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("ajuste");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "a.zrl", R"(diseno 1
pagina P
papel 100 100
seccion 10
  texto 0 0 30 4 tam 10 : {Poco}
  texto 32 0 30 4 tam 10 : {Mucho}
  texto 64 0 20 4 tam 10 : {Sello}
seccion 5
  texto 0 0 80 4 : debajo
)"));
  TRvReport r;
  r.Open(carpeta / "a.zrl");
  r.SetParam("Poco", "un poco largo");  // shrinks onto one line
  r.SetParam("Mucho", "un texto mucho más largo que su campo de treinta milímetros");
  r.SetParam("Sello", std::string(120, 'A') + "Z");  // one word wider than its field
  const fs::path pdf = carpeta / "a.pdf";
  ASSERT_TRUE(util::WriteFileAtomic(pdf, r.Render(nullptr)));
  const std::string t = SinBlancos(TextoPdf(pdf));
  EXPECT_NE(t.find("unpocolargo"), std::string::npos);
  EXPECT_NE(t.find("treintamilímetros"), std::string::npos);
  EXPECT_EQ(std::count(t.begin(), t.end(), 'A'), 120);
  EXPECT_NE(t.find('Z'), std::string::npos);
  SinEncimarse(Cajas(pdf));
}

TEST(InformeTest, CopiesRepeatTheSheetsAndABadImageIsAnError) {
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("copias");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "a.zrl",
                                    "diseno 1\npagina P\nencabezado 10\n"
                                    "  imagen Bitmap1 0 0 20 10 archivo logo.png\n"
                                    "  texto 30 0 60 4 : {#pagina}/{#paginas}\n"));
  TRvReport r;
  r.Open(carpeta / "a.zrl");  // logo.png does not exist: the component stays empty
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "a.pdf", r.Render(nullptr, 3)));
  EXPECT_EQ(Paginas(carpeta / "a.pdf"), 3);
  EXPECT_EQ(SinBlancos(TextoPdf(carpeta / "a.pdf")), "1/11/11/1");  // each copy whole

  // A damaged logo is our error, never libpng's abort of the process.
  Raster ruido(300, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      ruido.FillRect(x, y, 1, 1, Color{uint8_t(x * 7 + y), uint8_t(x ^ y), uint8_t(y * 13)});
    }
  }
  const std::string png = ruido.EncodePng();
  ASSERT_GT(png.size(), 1000u);
  std::string crc = png;
  crc[crc.size() / 2] ^= 0x55;  // a byte of the image data: its chunk's CRC fails
  struct Caso {
    std::string bytes;
    const char* motivo;
  };
  const Caso casos[] = {
      {"no es un PNG", "está dañada o no es un PNG"},
      {"", "está dañada o no es un PNG"},
      {png.substr(0, 500), "está dañada o no es un PNG"},
      {crc, "CRC error"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motivo);
    ASSERT_TRUE(util::WriteFileAtomic(carpeta / "logo.png", c.bytes));
    try {
      r.Render(nullptr);
      FAIL();
    } catch (const ReportError& e) {
      const std::string texto = e.what();
      EXPECT_NE(texto.find("No se pudo leer la imagen " + (carpeta / "logo.png").string() +
                           " del componente Bitmap1: "),
                std::string::npos)
          << texto;
      EXPECT_NE(texto.find(c.motivo), std::string::npos) << texto;
    }
  }
  // Sound ones print, with or without transparency.
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "logo.png", png));
  EXPECT_NO_THROW(r.Render(nullptr));
  png_image rgba{};
  rgba.version = PNG_IMAGE_VERSION;
  rgba.width = rgba.height = 16;
  rgba.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixeles(16 * 16 * 4, 0x80);
  std::vector<uint8_t> archivo(4096);
  png_alloc_size_t tam = archivo.size();
  ASSERT_TRUE(
      png_image_write_to_memory(&rgba, archivo.data(), &tam, 0, pixeles.data(), 0, nullptr));
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "logo.png",
                                    std::string(archivo.begin(), archivo.begin() + long(tam))));
  EXPECT_NO_THROW(r.Render(nullptr));
}

// The logo prints on every invoice: its decoding is kept beside it and read
// by later runs, but only for the very bytes it was made from, and the PDF
// never shows whether it came from there.
TEST(InformeTest, DecodedLogoIsKeptAndPrintsTheSameBytes) {
  const fs::path carpeta = CarpetaTemporal("pixeles");
  const fs::path logo = carpeta / "logo.png";
  const fs::path guardado = RutaPixeles(logo);
  EXPECT_EQ(guardado, carpeta / "logo.png.pixeles");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "a.zrl",
                                    "diseno 1\npagina P\nencabezado 30\n"
                                    "  imagen Bitmap1 0 0 40 30 archivo logo.png\n"));
  TRvReport r;
  r.Open(carpeta / "a.zrl");

  Raster rayas(60, 40);
  for (int x = 0; x < 60; x += 4) rayas.FillRect(x, 0, 2, 40, Color{200, uint8_t(x * 4), 30});
  Raster otro(60, 40);  // same size, other pixels: only the bytes tell them apart
  otro.FillRect(10, 10, 40, 20, kBlack);
  png_image rgba{};  // transparency: its mask is kept too
  rgba.version = PNG_IMAGE_VERSION;
  rgba.width = rgba.height = 16;
  rgba.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> muestras(16 * 16 * 4);
  for (size_t i = 0; i < muestras.size(); ++i) muestras[i] = uint8_t(i * 37);
  std::string con_alfa(4096, '\0');
  png_alloc_size_t tam = con_alfa.size();
  ASSERT_TRUE(
      png_image_write_to_memory(&rgba, con_alfa.data(), &tam, 0, muestras.data(), 0, nullptr));
  con_alfa.resize(tam);

  // What the PDF is when the PNG is decoded (no kept file can be written:
  // its name is taken by a folder).
  const auto decodificado = [&](const std::string& png) {
    fs::remove_all(guardado);
    fs::create_directory(guardado);
    EXPECT_TRUE(util::WriteFileAtomic(logo, png));
    std::string pdf = r.Render(nullptr);
    fs::remove_all(guardado);
    return pdf;
  };
  for (const std::string& png : {rayas.EncodePng(), otro.EncodePng(), con_alfa}) {
    const std::string esperado = decodificado(png);
    ASSERT_FALSE(esperado.empty());
    ASSERT_TRUE(util::WriteFileAtomic(logo, png));
    EXPECT_EQ(r.Render(nullptr), esperado);  // decodes and keeps it
    ASSERT_TRUE(fs::is_regular_file(guardado));
    EXPECT_FALSE(util::IsPrivate(guardado));  // a picture: no secret, as any file
    const std::optional<std::string> sano = util::ReadFile(guardado);
    ASSERT_TRUE(sano);
    EXPECT_GT(sano->size(), png.size() / 2);
    // Dated far back: a file written again would carry today's date.
    const fs::file_time_type antiguo = std::chrono::floor<std::chrono::seconds>(
        fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    fs::last_write_time(guardado, antiguo);
    EXPECT_EQ(r.Render(nullptr), esperado);  // read from the kept file, not written again
    EXPECT_EQ(fs::last_write_time(guardado), antiguo);

    // A damaged kept file is decoded past, and written again sound.
    std::string volteado = *sano;
    volteado[volteado.size() / 2] ^= 0x40;
    for (const std::string& danado :
         {sano->substr(0, sano->size() - 9), volteado, std::string("basura"), std::string()}) {
      ASSERT_TRUE(util::WriteFileAtomic(guardado, danado));
      EXPECT_EQ(r.Render(nullptr), esperado);
      EXPECT_EQ(util::ReadFile(guardado), sano);
    }
  }
  // The last kept file belongs to the transparent picture: changing the logo
  // back to the first one prints the first one.
  ASSERT_TRUE(util::WriteFileAtomic(logo, rayas.EncodePng()));
  const std::string de_nuevo = r.Render(nullptr);
  EXPECT_EQ(de_nuevo, decodificado(rayas.EncodePng()));
  // Only the picture, its kept decoding and the layout: no temporary left.
  ASSERT_TRUE(util::WriteFileAtomic(logo, rayas.EncodePng()));
  r.Render(nullptr);
  int archivos = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(carpeta)) ++archivos;
  EXPECT_EQ(archivos, 3);
}

// The image objects of a PDF (dictionary and stream, without their object
// numbers), in order.
std::vector<std::string> ObjetosImagen(const std::string& pdf) {
  std::vector<std::string> out;
  for (size_t at = pdf.find("/Subtype /Image"); at != std::string::npos;
       at = pdf.find("/Subtype /Image", at + 1)) {
    const size_t ini = pdf.rfind("<<", at);
    const size_t fin = pdf.find("endstream", at);
    std::string objeto = pdf.substr(ini, fin - ini);
    // "/SMask 9 0 R" and "/Length 8 0 R" name objects: numbers aside.
    for (const char* clave : {"/SMask ", "/Length "}) {
      const size_t k = objeto.find(clave);
      if (k != std::string::npos) objeto.erase(k, objeto.find('\n', k) - k);
    }
    out.push_back(objeto);
  }
  return out;
}

// A picture carried already compressed is, in the PDF, exactly what libharu
// writes when it is handed the raw samples and compresses them itself.
TEST(InformeTest, CarriedPictureIsWhatLibharuWritesFromTheSamples) {
  const fs::path carpeta = CarpetaTemporal("flate");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "a.zrl",
                                    "diseno 1\npagina P\nencabezado 30\n"
                                    "  imagen Bitmap1 0 0 40 30 archivo logo.png\n"));
  png_image rgba{};
  rgba.version = PNG_IMAGE_VERSION;
  rgba.width = 300;
  rgba.height = 200;
  rgba.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> muestras(size_t{300} * 200 * 4);
  for (size_t i = 0; i < muestras.size(); ++i) muestras[i] = uint8_t((i * i) % 251 + i / 977);
  std::string png(muestras.size() * 2, '\0');
  png_alloc_size_t tam = png.size();
  ASSERT_TRUE(png_image_write_to_memory(&rgba, png.data(), &tam, 0, muestras.data(), 0, nullptr));
  png.resize(tam);
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "logo.png", png));
  TRvReport r;
  r.Open(carpeta / "a.zrl");
  const std::vector<std::string> nuestros = ObjetosImagen(r.Render(nullptr));

  std::vector<uint8_t> rgb, alfa;
  for (size_t i = 0; i < muestras.size(); i += 4) {
    rgb.insert(rgb.end(), {muestras[i], muestras[i + 1], muestras[i + 2]});
    alfa.push_back(muestras[i + 3]);
  }
  HPDF_Doc doc = HPDF_New(nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
  HPDF_Page pagina = HPDF_AddPage(doc);
  HPDF_Image img = HPDF_LoadRawImageFromMem(doc, rgb.data(), 300, 200, HPDF_CS_DEVICE_RGB, 8);
  HPDF_Image mascara = HPDF_LoadRawImageFromMem(doc, alfa.data(), 300, 200, HPDF_CS_DEVICE_GRAY, 8);
  ASSERT_EQ(HPDF_Image_AddSMask(img, mascara), HPDF_OK);
  HPDF_Page_DrawImage(pagina, img, 0, 0, 40, 30);
  HPDF_SaveToStream(doc);
  std::string suyo(HPDF_GetStreamSize(doc), '\0');
  HPDF_UINT32 leido = static_cast<HPDF_UINT32>(suyo.size());
  HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(suyo.data()), &leido);
  HPDF_Free(doc);

  ASSERT_EQ(nuestros.size(), 2u);
  EXPECT_EQ(nuestros, ObjetosImagen(suyo));
}

TEST(InformeTest, BlockTallerThanASheetIsAnError) {
  const fs::path carpeta = CarpetaTemporal("alto");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "a.zrl",
                                    "diseno 1\npagina P\npapel 60 60\nseccion 5\n"
                                    "  texto 0 0 20 4 tam 12 ajuste : {Largo}\n"));
  TRvReport r;
  r.Open(carpeta / "a.zrl");
  std::string largo;
  for (int i = 0; i < 200; ++i) largo += "palabra ";
  r.SetParam("Largo", largo);
  try {
    r.Render(nullptr);
    FAIL();
  } catch (const ReportError& e) {
    EXPECT_NE(std::string(e.what()).find("es más alto que una hoja"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace zorbel::printing
