// zorbel-admin clientes: the customers, one "cliente: RFC NAME" per line.
// zorbel-admin clientes ver RFC: one customer, "name: value" per line.
// zorbel-admin clientes importar ARCHIVO.csv: inserts or updates customers
// by RFC from a CSV file (see importar.h and csv.h) with the columns
//   rfc*, nombre*, regimen*, codigo_postal*, tipo_persona, numero, calle,
//   numero_exterior, numero_interior, colonia, localidad, municipio, estado,
//   pais, telefono, correo, uso_cfdi, forma_pago, metodo_pago,
//   residencia_fiscal, num_reg_id_trib   (* needed)
// Every row is checked: the name as the CFDI carries it (1 to 300
// characters, no "|"), the RFC's form (12 characters for a legal person,
// 13 for a natural one; tipo_persona, when given, must agree), the regime
// in the SAT's catalogue and open to the person type, a postal code of five
// digits (four get a leading zero), and the customer's usual terms: its CFDI
// use in c_UsoCFDI and open to its person type and regime (without one, the
// use G03 with which invoices are issued must be open to the regime; the
// refusal names the uses it admits), its payment form in c_FormaPago and
// its payment method PUE or PPD (PPD only with form 99 or none); "3" reads
// "03". A file without the three terms columns leaves the terms a customer
// has stored. A foreign customer (RFC XEXX010101000, and only it) carries
// its country of fiscal residence (c_Pais, not MEX) and its tax id there
// (up to 40 characters, of the country's form where the catalogue gives
// one), and its postal code in its country's form (five digits as before,
// or the country's pattern in c_Pais); the state by c_Estado (USA, CAN) and
// the whole address are required by an export of goods when one is issued;
// a file without both columns leaves those stored. The customers of
// an RFC several share (XAXX010101000, XEXX010101000) are told apart by
// their number: a row with a number updates that customer only. Good rows are saved in one
// transaction; the report lists each rejected row with its line and reason (exit 1 then).
#include <map>
#include <ostream>

#include "admin/comandos.h"
#include "admin/importar.h"
#include "admin/opciones.h"
#include "cfdi/esquema.h"
#include "db/catalogos_sat.h"
#include "db/maestros.h"
#include "facturacion/comercio_exterior.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

const std::vector<ColumnaCsv> kColumnas = {
    {"rfc", true},
    {"nombre", true},
    {"regimen", true},
    {"codigo_postal", true},
    {"tipo_persona", false},
    {"numero", false},
    {"calle", false},
    {"numero_exterior", false},
    {"numero_interior", false},
    {"colonia", false},
    {"localidad", false},
    {"municipio", false},
    {"estado", false},
    {"pais", false},
    {"telefono", false},
    {"correo", false},
    {"uso_cfdi", false},
    {"forma_pago", false},
    {"metodo_pago", false},
    {"residencia_fiscal", false},
    {"num_reg_id_trib", false},
};

// The use of CFDI an invoice carries when the customer has none of its own.
constexpr const char* kUsoDeLaEmision = "G03";

// The uses an invoice may carry for a receiver of `regimen` and person type
// `tipo` ("Física" or "Moral"), in the catalogue's order: those of payments
// (CP01) and payroll (CN01) belong to other documents.
std::string UsosDelRegimen(const std::string& regimen, const std::string& tipo) {
  std::string lista;
  for (const auto& f : db::sat::Catalogo("usos_cfdi")) {
    if (f.size() < 7 || f[0] == "CP01" || f[0] == "CN01") continue;
    if (!RevisarUso(f[0], tipo, regimen).empty()) continue;
    lista += (lista.empty() ? "" : ", ") + f[0];
  }
  return lista;
}

// A key of one or two digits as the SAT writes it: spreadsheets drop the
// leading zero of "03".
std::string DosDigitos(const std::string& clave) {
  return clave.size() == 1 && clave[0] >= '0' && clave[0] <= '9' ? "0" + clave : clave;
}

// The customer's usual terms, checked against the SAT's catalogues and the
// customer's person type and regime (already checked); the reason, or the
// empty text.
std::string RevisarTerminos(db::Cliente& c, const std::string& tipo) {
  // The generic RFCs of the general public and of foreigners are invoiced
  // with S01, which their regime admits, when no use is given.
  const std::string rfc = util::Trim(c.rfc);
  const bool generico = rfc == "XAXX010101000" || rfc == "XEXX010101000";
  if (c.usocfdi.empty() && !generico && !RevisarUso(kUsoDeLaEmision, tipo, c.cveregimen).empty()) {
    const std::string admitidos = UsosDelRegimen(c.cveregimen, tipo);
    return "el régimen fiscal " + c.cveregimen + " no admite el uso de CFDI G03 con que se " +
           "emiten las facturas; dé en la columna uso_cfdi " +
           (admitidos.empty() ? std::string("un uso que admita")
                              : "uno de los que admite: " + admitidos) +
           " (regla CFDI40161)";
  }
  if (c.usocfdi.empty()) {
    // The invoices carry G03, which the regime admits (S01 for the
    // generic RFCs).
  } else if (c.usocfdi == "CP01" || c.usocfdi == "CN01") {
    return "el uso de CFDI " + c.usocfdi + " es de los " +
           (c.usocfdi == "CP01" ? "complementos de pago" : "recibos de nómina") +
           ", no de una factura";
  } else if (std::string motivo = RevisarUso(c.usocfdi, tipo, c.cveregimen); !motivo.empty()) {
    const bool existe = db::sat::Buscar("usos_cfdi", c.usocfdi) != nullptr;
    if (existe && motivo.find("no admite") != std::string::npos) {
      const std::string admitidos = UsosDelRegimen(c.cveregimen, tipo);
      if (!admitidos.empty()) motivo += "; admite: " + admitidos;
    }
    return motivo + (existe ? " (regla CFDI40161)" : " (regla CFDI40160)");
  }
  if (!c.formapago.empty() && db::sat::Buscar("formas_pago", c.formapago) == nullptr) {
    return "la forma de pago \"" + c.formapago +
           "\" no está en el catálogo c_FormaPago del SAT (regla CFDI40104)";
  }
  if (!c.metodopago.empty() && db::sat::Buscar("metodos_pago", c.metodopago) == nullptr) {
    return "el método de pago \"" + c.metodopago +
           "\" no está en el catálogo c_MetodoPago del SAT: es PUE (una sola exhibición) o "
           "PPD (parcialidades o diferido) (regla CFDI40124)";
  }
  if (c.metodopago == "PPD" && !c.formapago.empty() && c.formapago != "99") {
    return "con el método de pago PPD la forma de pago debe ser 99 (por definir), no " +
           c.formapago + ": la forma se dice en cada pago (regla CFDI40105)";
  }
  return "";
}

// A foreign customer's residence and tax id, already in upper case, against
// c_Pais and the country's form of tax id; the reason, or the empty text.
std::string RevisarExtranjero(const std::string& rfc, const std::string& residencia,
                              const std::string& num_reg) {
  if (residencia.empty() && num_reg.empty()) return "";
  if (rfc != "XEXX010101000") {
    return "la residencia fiscal y el número de registro tributario solo van con el RFC "
           "XEXX010101000 (cliente extranjero), no con " +
           rfc + " (reglas CFDI40151 y CFDI40154)";
  }
  const db::sat::Fila* pais = nullptr;
  if (!residencia.empty()) {
    pais = db::sat::Buscar("paises", residencia);
    if (pais == nullptr) {
      return "la residencia fiscal \"" + residencia +
             "\" no es una clave del catálogo c_Pais del SAT (tres letras, p. ej. USA, CAN, "
             "ESP) (regla CFDI40150)";
    }
    if (residencia == "MEX") {
      return "la residencia fiscal de un cliente extranjero no puede ser MEX (regla CFDI40152)";
    }
  }
  if (num_reg.empty()) return "";
  if (residencia.empty()) {
    return "el número de registro tributario " + num_reg +
           " necesita la residencia fiscal (columna residencia_fiscal) (regla CFDI40153)";
  }
  if (num_reg.size() > 40 || num_reg.find('|') != std::string::npos) {
    return "el número de registro tributario \"" + num_reg +
           "\" tiene más de 40 caracteres o lleva \"|\" (regla CFDI40155)";
  }
  const std::string& patron = pais->size() > 3 ? (*pais)[3] : std::string();
  if (!patron.empty() && cfdi::xml::CoincideConPatron(patron, num_reg) == false) {
    return "el número de registro tributario " + num_reg + " no tiene la forma de los de " +
           residencia + " (" + patron + ") (regla CFDI40156)";
  }
  return "";
}

// The country of a customer's tax residence (c_Pais) as an address names it:
// the catalogue's name without its article ("Estados Unidos (los)" is
// "Estados Unidos"); none is México.
std::string PaisDeResidencia(const std::string& residencia) {
  return db::sat::NombrePais(residencia);
}

// "F", "Física", "fisica", "M", "Moral"... as the run stores them.
std::string TipoPersonaDado(const std::string& t) {
  const std::string b =
      util::ToLowerAscii(util::ReplaceText(util::ReplaceText(util::Trim(t), "Í", "i"), "í", "i"));
  if (b == "f" || b == "fisica") return "Física";
  if (b == "m" || b == "moral") return "Moral";
  return "?";
}

int Importar(const std::string& archivo, Contexto& ctx) {
  auto imp = ImportacionCsv::Abrir(util::RutaDeUtf8(archivo), kColumnas, ctx);
  if (!imp) return 1;
  auto bd = AbrirBdActual(ctx);
  std::vector<db::Cliente> buenos;
  std::map<std::string, int> vistos;
  // One look-up per regime, not one per row.
  std::map<std::string, bool> regimenes;
  auto en_catalogo = [&](const std::string& regimen) {
    auto it = regimenes.find(regimen);
    if (it == regimenes.end()) {
      it = regimenes.emplace(regimen, db::TipoPersonaRegimen(*bd, regimen).has_value()).first;
    }
    return it->second;
  };
  for (const auto& r : imp->registros()) {
    auto v = [&](const char* c) { return imp->Valor(r, c); };
    if (imp->Sobran(r)) {
      imp->Rechazar(r, "tiene valores fuera de las columnas del encabezado");
      continue;
    }
    db::Cliente c;
    const std::string rfc = util::ToUpperAscii(v("rfc"));
    std::string motivo = RevisarRfc(rfc);
    const std::string tipo = TipoPersonaDeRfc(rfc);
    // A generic RFC has the form of a natural person's, but a foreign
    // company is a legal person to its user: either type is taken, and the
    // RFC's form is stored.
    if (motivo.empty() && !v("tipo_persona").empty() &&
        TipoPersonaDado(v("tipo_persona")) != tipo &&
        !(db::EsRfcGenerico(rfc) && TipoPersonaDado(v("tipo_persona")) != "?")) {
      motivo = "el tipo de persona \"" + v("tipo_persona") + "\" no corresponde al RFC " + rfc +
               " (persona " + (tipo == "Moral" ? "moral" : "física") + ")";
    }
    if (motivo.empty()) motivo = RevisarTextoCfdi(v("nombre"), "el nombre", 300);
    if (motivo.empty()) motivo = RevisarRegimen(v("regimen"), tipo);
    if (motivo.empty() && !en_catalogo(v("regimen"))) {
      motivo = "el régimen fiscal " + v("regimen") + " no está en el catálogo de la base de datos";
    }
    c.cveregimen = v("regimen");
    c.rfc = rfc;  // as read; stored below in the form the table keeps
    c.con_terminos =
        imp->Tiene("uso_cfdi") || imp->Tiene("forma_pago") || imp->Tiene("metodo_pago");
    c.usocfdi = util::ToUpperAscii(util::Trim(v("uso_cfdi")));
    c.formapago = DosDigitos(util::Trim(v("forma_pago")));
    c.metodopago = util::ToUpperAscii(util::Trim(v("metodo_pago")));
    if (motivo.empty()) motivo = RevisarTerminos(c, tipo);
    c.con_residencia = imp->Tiene("residencia_fiscal") || imp->Tiene("num_reg_id_trib");
    c.residenciafiscal = util::ToUpperAscii(util::Trim(v("residencia_fiscal")));
    c.numregidtrib = util::Trim(v("num_reg_id_trib"));
    if (motivo.empty()) motivo = RevisarExtranjero(rfc, c.residenciafiscal, c.numregidtrib);
    std::string cp = v("codigo_postal");
    // A customer abroad keeps its country's postal code and address: their
    // form is checked here, and the whole address the export of goods needs
    // when one is issued.
    const bool extranjero =
        rfc == "XEXX010101000" && !c.residenciafiscal.empty() && c.residenciafiscal != "MEX";
    if (!extranjero && cp.size() == 4) cp = "0" + cp;
    if (motivo.empty() && !extranjero) motivo = RevisarCodigoPostal(cp);
    if (motivo.empty() && extranjero) {
      facturacion::DomicilioCce d;
      d.Calle = util::Trim(v("calle"));
      // The state is held to c_Estado by the export that needs it: an
      // invoice of services abroad carries none, and "TEXAS" serves it.
      d.Pais = c.residenciafiscal;
      d.CodigoPostal = util::Trim(cp);
      d.Colonia = util::Trim(v("colonia"));
      d.Localidad = util::Trim(v("localidad"));
      d.Municipio = util::Trim(v("municipio"));
      // Five digits, the form every customer's postal code had before, is
      // kept; an export checks it against the country's pattern.
      if (RevisarCodigoPostal(d.CodigoPostal).empty()) d.CodigoPostal.clear();
      std::string p = facturacion::ProblemaDomicilioExtranjero(d);
      d.CodigoPostal = util::Trim(cp);
      // What is missing is said when an export needs it; what is wrong, now.
      for (const char* falta :
           {"falta la calle (columna calle); ", "falta el estado (columna estado); ",
            "falta el código postal (columna codigo_postal) (CCE140); "}) {
        const size_t en = p.find(falta);
        if (en != std::string::npos) p.erase(en, std::string(falta).size());
      }
      if (!p.empty()) motivo = "el domicilio del cliente extranjero: " + p.substr(0, p.size() - 2);
      cp = d.CodigoPostal;
    }
    if (motivo.empty() && !v("numero").empty()) {
      const std::string& n = v("numero");
      if (n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stol(n) < 1) {
        motivo = "el número de cliente \"" + n + "\" no es un entero positivo";
      } else {
        c.numcliente = std::stol(n);
      }
    }
    if (motivo.empty()) {
      // The customers of a shared RFC are told apart by their number.
      const bool por_numero = db::EsRfcGenerico(rfc) && c.numcliente > 0;
      auto [it, nuevo] =
          vistos.emplace(por_numero ? rfc + "#" + std::to_string(c.numcliente) : rfc, r.linea);
      if (!nuevo) {
        motivo = "el RFC " + rfc + (por_numero ? " con el número " + v("numero") : "") +
                 " ya viene en el renglón " + std::to_string(it->second);
      }
    }
    if (!motivo.empty()) {
      imp->Rechazar(r, motivo);
      continue;
    }
    // The run checks the stored RFC in 13 positions: a legal person's starts
    // with a blank.
    c.rfc = tipo == "Moral" ? " " + rfc : rfc;
    c.nomcliente = v("nombre");
    c.tipopersona = tipo;
    c.codigopostal = cp;
    c.domicilio = v("calle");
    c.numexterior = v("numero_exterior");
    c.numinterior = v("numero_interior");
    c.colonia = v("colonia");
    c.localidad = v("localidad");
    c.delegacion = v("municipio");
    c.estado = v("estado");
    c.pais = v("pais").empty() ? PaisDeResidencia(c.residenciafiscal) : v("pais");
    c.tel1 = v("telefono");
    c.email = v("correo");
    buenos.push_back(std::move(c));
  }
  return imp->Informe(db::GuardarClientes(*bd, buenos), ctx);
}

// The country a customer's address names: the stored one, but for a
// customer abroad stored with the default "México" (imported without a
// `pais` column before it followed the residence), its residence's.
std::string PaisDelCliente(const db::Cliente& c) {
  const std::string residencia = util::Trim(c.residenciafiscal);
  if (!residencia.empty() && residencia != "MEX" && util::Trim(c.pais) == "México") {
    return PaisDeResidencia(residencia);
  }
  return c.pais;
}

void Mostrar(const db::Cliente& c, std::ostream& out) {
  out << "numero: " << c.numcliente << '\n'
      << "rfc: " << util::Trim(c.rfc) << '\n'
      << "nombre: " << c.nomcliente << '\n'
      << "tipo_persona: " << c.tipopersona << '\n'
      << "regimen: " << c.cveregimen << '\n'
      << "codigo_postal: " << c.codigopostal << '\n'
      << "calle: " << c.domicilio << '\n'
      << "numero_exterior: " << c.numexterior << '\n'
      << "numero_interior: " << c.numinterior << '\n'
      << "colonia: " << c.colonia << '\n'
      << "localidad: " << c.localidad << '\n'
      << "municipio: " << c.delegacion << '\n'
      << "estado: " << c.estado << '\n'
      << "pais: " << PaisDelCliente(c) << '\n'
      << "telefono: " << c.tel1 << '\n'
      << "correo: " << c.email << '\n'
      << "uso_cfdi: " << c.usocfdi << '\n'
      << "forma_pago: " << c.formapago << '\n'
      << "metodo_pago: " << c.metodopago << '\n'
      << "residencia_fiscal: " << c.residenciafiscal << '\n'
      << "num_reg_id_trib: " << c.numregidtrib << '\n';
}

}  // namespace

int CmdClientes(const Args& args, Contexto& ctx) {
  try {
    if (args.size() == 2 && args[0] == "importar") return Importar(args[1], ctx);
    if (args.size() == 2 && args[0] == "ver") {
      auto bd = AbrirBdActual(ctx);
      const std::string rfc = util::ToUpperAscii(util::Trim(args[1]));
      if (db::EsRfcGenerico(rfc)) {
        // Every customer of a shared RFC, one block each.
        bool alguno = false;
        for (const auto& c : db::Clientes(*bd)) {
          if (util::Trim(c.rfc) != rfc) continue;
          if (alguno) ctx.out << '\n';
          Mostrar(c, ctx.out);
          alguno = true;
        }
        if (alguno) return 0;
      } else if (auto c = db::BuscarCliente(*bd, rfc)) {
        Mostrar(*c, ctx.out);
        return 0;
      }
      ctx.err << "zorbel-admin: no hay cliente con RFC " << args[1] << '\n';
      return 1;
    }
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin clientes | clientes ver RFC | clientes importar ARCHIVO.csv\n"
              << "columnas del archivo: " << ColumnasTexto(kColumnas) << '\n';
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    for (const auto& c : db::Clientes(*bd)) {
      ctx.out << "cliente: " << util::Trim(c.rfc) << ' ' << c.nomcliente << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin
