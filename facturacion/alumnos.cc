#include "facturacion/alumnos.h"

#include <utility>

#include "cfdi/iedu_intf.h"
#include "cfdi/regla_valor.h"
#include "facturacion/etapas.h"
#include "facturacion/terminos.h"
#include "util/strings.h"

namespace zorbel::facturacion::alumnos {

namespace {

// The characters of `s`, a multi-byte UTF-8 character as one.
std::vector<std::string> Caracteres(std::string_view s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

bool EsLetra(const std::string& c) {
  return c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z';
}
bool EsDigito(const std::string& c) {
  return c.size() == 1 && c[0] >= '0' && c[0] <= '9';
}
bool EnConjunto(const std::string& c, std::string_view conjunto) {
  return c.size() == 1 && conjunto.find(c[0]) != std::string_view::npos;
}

// Lower case, without the accents of Spanish vowels, blanks collapsed.
std::string Plegado(std::string_view texto) {
  static constexpr std::pair<const char*, const char*> kAcentos[] = {
      {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
      {"Á", "a"}, {"É", "e"}, {"Í", "i"}, {"Ó", "o"}, {"Ú", "u"}};
  std::string t(texto);
  for (const auto& [con, sin] : kAcentos) t = util::ReplaceText(t, con, sin);
  std::string out;
  for (char ch : util::ToLowerAscii(t)) {
    const bool blanco = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
    if (blanco) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

using Alumno = cfdi::iedu::TXMLinstEducativas;

// The sentence of our own check, else what the complement's schema says of
// the value (the rule written from iedu.xsd), else empty.
std::string Primero(std::string propio, const cfdi::ReglaValor& regla, std::string_view valor) {
  if (!propio.empty()) return propio;
  return cfdi::ProblemaDeValor(regla, valor);
}

std::string ListaDeNiveles() {
  std::string lista;
  for (const auto& n : Niveles()) lista += (lista.empty() ? "" : ", ") + n;
  return lista;
}

}  // namespace

const std::vector<std::string>& Niveles() {
  // The schema's enumeration, in its order.
  static const std::vector<std::string> kNiveles = [] {
    std::vector<std::string> v;
    for (std::string_view n : Alumno::Regla_nivelEducativo().valores) v.emplace_back(n);
    return v;
  }();
  return kNiveles;
}

std::string NivelDado(std::string_view texto) {
  const std::string buscado = Plegado(texto);
  for (const auto& n : Niveles()) {
    if (Plegado(n) == buscado) return n;
  }
  return "";
}

static std::string RevisarNombrePropio(std::string_view nombre) {
  const std::string n = util::Trim(std::string(nombre));
  if (n.empty()) return "falta el nombre del alumno";
  if (n.find('|') != std::string::npos) return "el nombre del alumno lleva \"|\"";
  if (Caracteres(n).size() > 300) return "el nombre del alumno tiene más de 300 caracteres";
  return "";
}

static std::string RevisarCurpPropio(std::string_view curp) {
  const std::string dada(curp);
  if (dada.empty()) return "falta la CURP del alumno";
  const auto c = Caracteres(dada);
  const std::string_view kConsonantes = "BCDFGHJKLMNPQRSTVWXYZ";
  bool bien = c.size() == 18;
  for (size_t i = 0; bien && i < c.size(); ++i) {
    switch (i) {
      case 0:
      case 2:
      case 3:
      case 11:
      case 12:
        bien = EsLetra(c[i]);
        break;
      case 1:
        bien = EnConjunto(c[i], "AEIOUX");
        break;
      case 4:
      case 5:
      case 7:
      case 9:
      case 17:
        bien = EsDigito(c[i]);
        break;
      case 6:
        bien = EnConjunto(c[i], "01");
        break;
      case 8:
        bien = EnConjunto(c[i], "0123");
        break;
      case 10:
        bien = EnConjunto(c[i], "MHX");
        break;
      case 13:
      case 14:
      case 15:
        bien = EnConjunto(c[i], kConsonantes) || c[i] == "Ñ";
        break;
      case 16:
        bien = EsLetra(c[i]) || EsDigito(c[i]);
        break;
    }
  }
  if (bien) return "";
  if (c.size() != 18) {
    return "la CURP \"" + dada + "\" tiene " + std::to_string(c.size()) + " caracteres, no 18";
  }
  return "la CURP \"" + dada +
         "\" no tiene la forma de una CURP (cuatro letras en mayúsculas, la fecha de "
         "nacimiento AAMMDD, el sexo H, M o X, el estado, tres consonantes y dos caracteres "
         "finales)";
}

static std::string RevisarNivelPropio(std::string_view nivel) {
  for (const auto& n : Niveles()) {
    if (n == nivel) return "";
  }
  return "el nivel educativo \"" + std::string(nivel) +
         "\" no es uno de los cinco del complemento de colegiaturas: " + ListaDeNiveles() +
         " (licenciatura, maestría y doctorado no llevan el complemento)";
}

static std::string RevisarRvoePropio(std::string_view rvoe) {
  if (Plegado(rvoe).empty()) {
    return "falta el RVOE o la clave de centro de trabajo de la escuela para el nivel del alumno";
  }
  if (rvoe.find('|') != std::string_view::npos) return "el RVOE lleva \"|\"";
  return "";
}

static std::string RevisarRfcPagoPropio(std::string_view rfc) {
  if (rfc.empty()) return "";
  const auto c = Caracteres(rfc);
  auto letra = [](const std::string& x) { return EsLetra(x) || x == "Ñ" || x == "&"; };
  bool bien = c.size() == 12 || c.size() == 13;
  const size_t letras = c.size() == 13 ? 4 : 3;
  for (size_t i = 0; bien && i < c.size(); ++i) {
    if (i < letras) {
      bien = letra(c[i]);
    } else if (i < letras + 6) {
      const size_t d = i - letras;
      bien = d == 2 ? EnConjunto(c[i], "01") : d == 4 ? EnConjunto(c[i], "0123") : EsDigito(c[i]);
    } else {
      bien = EsLetra(c[i]) || EsDigito(c[i]);
    }
  }
  if (bien) return "";
  return "el RFC de quien paga \"" + std::string(rfc) +
         "\" no es un RFC (12 caracteres de persona moral o 13 de persona física, en "
         "mayúsculas)";
}

std::string RevisarNombre(std::string_view nombre) {
  return Primero(RevisarNombrePropio(nombre), Alumno::Regla_nombreAlumno(), nombre);
}

std::string RevisarCurp(std::string_view curp) {
  return Primero(RevisarCurpPropio(curp), Alumno::Regla_CURP(), curp);
}

std::string RevisarNivel(std::string_view nivel) {
  return Primero(RevisarNivelPropio(nivel), Alumno::Regla_nivelEducativo(), nivel);
}

std::string RevisarRvoe(std::string_view rvoe) {
  return Primero(RevisarRvoePropio(rvoe), Alumno::Regla_autRVOE(), rvoe);
}

std::string RevisarRfcPago(std::string_view rfc) {
  return Primero(RevisarRfcPagoPropio(rfc), Alumno::Regla_rfcPago(), rfc);
}

}  // namespace zorbel::facturacion::alumnos

namespace zorbel::facturacion {

namespace {

std::string ListaDeAlumnos(const std::vector<AlumnoCliente>& lista) {
  std::string texto;
  for (const auto& a : lista) {
    texto += (texto.empty() ? "" : ", ") + a.CURP + " (" + util::Trim(a.Nombre) + ")";
  }
  return texto;
}

}  // namespace

std::string PonerAlumnos(Corrida& c) {
  auto& s = c.estado;
  const std::string pedido = util::Trim(c.terminos.alumno);
  const std::string rfc = util::Trim(s.cliente.RFCCliente);
  std::vector<LineaFactura*> colegiaturas;
  for (LineaFactura& l : s.lineas) {
    l.alumno.reset();
    if (l.complemento.Colegiatura) colegiaturas.push_back(&l);
  }
  if (colegiaturas.empty()) {
    if (pedido.empty()) return "";
    return "--alumno " + pedido +
           ": la factura no lleva productos de colegiatura, y el alumno solo va en ellos. ";
  }
  const auto& lista = s.cliente.Alumnos;
  const AlumnoCliente* alumno = nullptr;
  if (!pedido.empty()) {
    for (const auto& a : lista) {
      if (a.CURP == pedido) alumno = &a;
    }
    if (alumno == nullptr) {
      return "El alumno de CURP " + pedido + " no es del cliente " + rfc +
             (lista.empty() ? std::string(", que no tiene alumnos")
                            : "; sus alumnos: " + ListaDeAlumnos(lista)) +
             " (zorbel-admin alumnos ver " + rfc + "). ";
    }
  } else if (lista.empty()) {
    return "La factura lleva colegiatura (" + util::Trim(colegiaturas.front()->Clave) +
           ") y el cliente " + rfc +
           " no tiene alumnos: dé de alta al alumno con zorbel-admin alumnos importar. ";
  } else if (lista.size() > 1) {
    return "El cliente " + rfc +
           " tiene varios alumnos: indique con --alumno CURP de cuál es "
           "la colegiatura (" +
           ListaDeAlumnos(lista) + "). ";
  } else {
    alumno = &lista.front();
  }
  std::string m;
  const std::string curp = alumno->CURP.empty() ? util::Trim(alumno->Nombre) : alumno->CURP;
  for (const std::string& problema :
       {alumnos::RevisarNombre(alumno->Nombre), alumnos::RevisarCurp(alumno->CURP),
        alumnos::RevisarNivel(alumno->Nivel), alumnos::RevisarRvoe(alumno->RVOE),
        alumnos::RevisarRfcPago(alumno->RFCPago)}) {
    if (problema.empty()) continue;
    m += "Los datos del alumno " + curp +
         " no sirven para el complemento de colegiaturas: " + problema +
         "; corríjalos con zorbel-admin alumnos importar. ";
  }
  const TerminosElegidos t = ElegirTerminos(c.terminos, s.cliente);
  if (t.uso == "D10") {
    static constexpr const char* kFormas[] = {"02", "03", "04", "28", "29", "99"};
    bool admitida = false;
    for (const char* f : kFormas) admitida = admitida || t.forma == f;
    if (!admitida) {
      m += "Con el uso D10 (colegiaturas) la forma de pago no puede ser " +
           (t.forma.empty() ? std::string("la de la factura") : t.forma) +
           (t.forma == "01" ? " (efectivo)" : "") +
           ": el estímulo fiscal pide cheque nominativo (02), transferencia (03) o tarjeta (04, "
           "28, 29); indíquela con --forma. ";
    }
  }
  if (!m.empty()) return m;
  for (LineaFactura* l : colegiaturas) l->alumno = *alumno;
  return "";
}

}  // namespace zorbel::facturacion
