#pragma once
// The master data of a company's own installation, as zorbel-admin enters
// and shows it: the company, its certificate, its folio series with the PAC
// account, its stamp packages, customers and products. Every value is bound.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "util/clock.h"
#include "util/currency.h"

namespace zorbel::db {

struct Empresa {
  std::string rfc, razonsocial, nombrecorto, cveregimen, tipopersona;  // tipopersona "F" or "M"
  std::string codigopostal;  // the place of issue, five digits
  std::string calle, numexterior, numinterior, colonia, localidad, delegacion, estado, pais, email;
  // The address by the SAT's catalogue keys (c_Estado, c_Municipio,
  // c_Localidad, c_Colonia), for the goods exports' complement.
  std::string cveestado, cvemunicipio, cvelocalidad, cvecolonia;
  std::string nomarchivocsd;  // read only
  bool tiene_clave = false;   // read only: a key password is stored
};

// The company the run takes (the lowest id), or nothing.
std::optional<Empresa> LeerEmpresa(Database& db);
// Inserts the company, or updates the one the run takes. Raises DbError when
// the regime is not in cat_regimenfiscal.
void GuardarEmpresa(Database& db, const Empresa& e);
// Records the certificate file name (in Cert/) and the stored password text.
void GuardarCertificado(Database& db, const std::string& nomarchivocsd,
                        const std::string& clave_guardada);

// The person type of a regime ("F", "M" or "A"), or nothing when the key is
// not in cat_regimenfiscal.
std::optional<std::string> TipoPersonaRegimen(Database& db, const std::string& cveregimen);
bool ExisteClaveUnidad(Database& db, const std::string& clave);

struct Serie {
  std::string serie, tipocomprobante = "Ingreso", ruta, nomarchivorave;
  std::string nompac, urltimbrado, urltimbradoresp, userid, userpass;  // userpass write only
  int64_t folioinicial = 1;
  bool activo = true;
  // The border-region stimulus (IVA at 8 %) of the series' place of issue.
  bool estimulofrontera = false;
};
// Adds a "Factura CFD" 4.0 series of the company with its PAC account,
// active or not as `s.activo` says.
// Raises DbError when there is no company or the series already exists.
void AgregarSerie(Database& db, const Serie& s, const util::DateTime& hoy);
// The company's series (userpass left empty).
std::vector<Serie> Series(Database& db);

// One series of the company ("Factura CFD" 4.0) as its numbering sees it:
// its kind ("Ingreso" when it has none), whether it is active, its starting
// folio and the last number stored under its name (0: none).
struct EstadoSerie {
  std::string tipo;
  bool activo = false;
  int64_t folioinicial = 1, ultimo = 0;
  // The number its next invoice takes: max(ultimo + 1, folioinicial).
  int64_t Siguiente() const { return ultimo >= folioinicial ? ultimo + 1 : folioinicial; }
};
// Nothing when the company has no such series.
std::optional<EstadoSerie> LeerEstadoSerie(Database& db, const std::string& serie);
// The names of the company's active series of kind `tipo`, lowest first: a
// run that names none takes the first.
std::vector<std::string> SeriesActivas(Database& db, const std::string& tipo);
// Activates or deactivates the series. Raises DbError when there is no
// such series.
void ActivarSerie(Database& db, const std::string& serie, bool activa);
// Sets the series' starting folio. Raises DbError when there is no such
// series or when `folio` is not above the last number it used (a number is
// never issued twice), naming that number.
void FijarFolioInicial(Database& db, const std::string& serie, int64_t folio);
// Sets the border-region stimulus of the company's "Factura CFD" 4.0 series
// `serie`. Raises DbError when there is no such series.
void FijarEstimuloFrontera(Database& db, const std::string& serie, bool estimulo);

struct Timbres {
  int64_t paquetes = 0, comprados = 0, saldo = 0;
};
void AgregarTimbres(Database& db, int64_t folios, const util::DateTime& hoy,
                    const std::string& autorizadopor);
Timbres SaldoTimbres(Database& db);

struct Cliente {
  int64_t numcliente = 0;  // 0: the next free number
  std::string rfc;         // as stored: a legal person's carries one leading blank
  std::string nomcliente, tipopersona, cveregimen, codigopostal;  // tipopersona "Física"/"Moral"
  std::string domicilio, numexterior, numinterior, colonia, localidad, delegacion, estado, pais,
      tel1, email;
  // The usual terms (c_UsoCFDI, c_FormaPago, c_MetodoPago keys); empty: none
  // (stored as null).
  std::string usocfdi, formapago, metodopago;
  // Saving writes the usual terms; false keeps those an existing customer
  // has stored (a new one gets none).
  bool con_terminos = true;
  // A foreign customer's country of fiscal residence (c_Pais key) and its
  // tax id there; empty: none (stored as null). Saving writes them; false
  // keeps those an existing customer has stored.
  std::string residenciafiscal, numregidtrib;
  bool con_residencia = true;
};

// The RFCs several customers share (the public in general, foreign
// customers): a customer of these is told by its number.
bool EsRfcGenerico(const std::string& rfc);

// The taxes of a product as stored; an empty text is stored as null and
// keeps the seed's (object 02, the company's IVA rate, nothing else).
struct PerfilProducto {
  std::string objetoimp;  // c_ObjetoImp key, "01".."04"
  // Rates with six decimals as the CFDI writes them ("0.160000"); an absent
  // rate is empty, a rate of zero is "0.000000".
  std::string tasaiva, tasaieps, tasaretiva, tasaretisr;
  bool ivaexento = false;  // IVA exempt (then tasaiva is empty)
  friend bool operator==(const PerfilProducto&, const PerfilProducto&) = default;
};

// What a product carries for the complements, as stored; an empty text is
// stored as null. `colegiatura`: tuition (its concept carries the student,
// iedu); the goods-export data: tariff code (c_FraccionArancelaria), customs
// unit (c_UnidadAduana) and the customs quantity per unit sold (a decimal
// text, "1.000000").
struct ComplementoProducto {
  bool colegiatura = false;
  std::string fraccionarancelaria, unidadaduana, factoraduana;
  friend bool operator==(const ComplementoProducto&, const ComplementoProducto&) = default;
};

struct Producto {
  int64_t numproducto = 0;  // 0: the next free number
  std::string claveproducto, descripcion, claveprodserv, claveunidad;
  util::Currency precio;
  PerfilProducto perfil;
  // Saving writes the profile; false keeps the one an existing product has
  // stored (a new one gets none).
  bool con_perfil = true;
  ComplementoProducto complemento;
  // Saving writes the complement data; false keeps what an existing product
  // has stored (a new one gets none).
  bool con_complemento = true;
};

struct Guardados {
  int altas = 0, cambios = 0;
};

// Inserts or updates each customer by its RFC (blanks aside) and its [rfc]
// row, in one transaction; new customers post to the first detail account
// of "CLIENTES". Raises DbError (nothing saved) on any failure.
Guardados GuardarClientes(Database& db, const std::vector<Cliente>& clientes);
// Inserts or updates each product by its key, in one transaction; a SAT
// product key not yet in cat_prodserv is added.
Guardados GuardarProductos(Database& db, const std::vector<Producto>& productos);

std::vector<Cliente> Clientes(Database& db);
std::optional<Cliente> BuscarCliente(Database& db, const std::string& rfc);
std::vector<Producto> Productos(Database& db);
std::optional<Producto> BuscarProducto(Database& db, const std::string& clave);
// The products whose key or description holds every word of `texto`, case
// and Spanish accents aside ("cafe" finds "CAFÉ EN GRANO"), by key; an
// empty text finds them all. At most `limite`; `*mas`, when given, says
// whether others matched beyond it.
std::vector<Producto> BuscarProductosPorTexto(Database& db, const std::string& texto, size_t limite,
                                              bool* mas = nullptr);
// The same over `productos` as read (Productos), for a search typed a letter
// at a time over a catalogue read once.
std::vector<Producto> FiltrarProductos(std::vector<Producto> productos, const std::string& texto,
                                       size_t limite, bool* mas = nullptr);

}  // namespace zorbel::db
