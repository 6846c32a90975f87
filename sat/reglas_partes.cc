// Emisor and Receptor: regimes against the person type, the use of the CFDI
// against the receiver's regime, and the generic RFCs.
#include <string>

#include "cfdi/esquema.h"
#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

// The schema collapses the blanks of an RFC; so do the rules.
std::string Recortado(const std::string& s) {
  const size_t i = s.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return {};
  return s.substr(i, s.find_last_not_of(" \t\r\n") - i + 1);
}

std::string Persona(std::string_view rfc) {
  return EsMoral(rfc) ? "persona moral" : "persona física";
}

// True when the regime `regimen` is listed in "601, 603,606" (blanks allowed).
bool EnLista(std::string_view lista, std::string_view regimen) {
  size_t i = 0;
  while (i < lista.size()) {
    while (i < lista.size() && (lista[i] == ' ' || lista[i] == ',')) ++i;
    size_t j = i;
    while (j < lista.size() && lista[j] != ',' && lista[j] != ' ') ++j;
    if (lista.substr(i, j - i) == regimen) return true;
    i = j;
  }
  return false;
}

void Emisor(Contexto& c) {
  const Element emisor = c.comprobante.FirstChildSameNs("Emisor");
  if (!emisor) return;
  const std::string rfc = Recortado(emisor.GetAttribute("Rfc"));
  const std::string regimen = emisor.GetAttribute("RegimenFiscal");
  const Fila* fila = c.Vigente("cfdi_40_regimenes_fiscales", regimen);
  if (fila == nullptr) {
    c.informe.Error("CFDI40140",
                    "Emisor: RegimenFiscal (" + regimen +
                        ") no es una clave vigente del catálogo c_RegimenFiscal.",
                    emisor, "RegimenFiscal");
  } else if (!fila->Marca(EsMoral(rfc) ? "aplica_moral" : "aplica_fisica")) {
    c.informe.Error("CFDI40141",
                    "Emisor: el RegimenFiscal " + regimen + " no aplica a una " + Persona(rfc) +
                        " (Rfc " + rfc + ").",
                    emisor, "RegimenFiscal");
  }
  c.informe.Aviso("CFDI40138",
                  "El Rfc y el Nombre del emisor no se buscan en la lista de RFC "
                  "inscritos del SAT (dato que solo tiene el PAC).");
}

void Receptor(Contexto& c) {
  const Element receptor = c.comprobante.FirstChildSameNs("Receptor");
  if (!receptor) return;
  const std::string rfc = Recortado(receptor.GetAttribute("Rfc"));
  const std::string nombre = receptor.GetAttribute("Nombre");
  const std::string cp = receptor.GetAttribute("DomicilioFiscalReceptor");
  const std::string regimen = receptor.GetAttribute("RegimenFiscalReceptor");
  const std::string uso = receptor.GetAttribute("UsoCFDI");
  const bool generico = rfc == kRfcGenerico;
  const bool extranjero = rfc == kRfcExtranjero;
  const std::string lugar = c.comprobante.GetAttribute("LugarExpedicion");

  if (nombre == "PUBLICO EN GENERAL" && !generico) {
    c.informe.Error("CFDI40146",
                    "Receptor: con Nombre PUBLICO EN GENERAL el Rfc debe ser "
                    "XAXX010101000 y es " +
                        rfc + ".",
                    receptor, "Rfc");
  }
  if ((generico || extranjero) && cp != lugar) {
    c.informe.Error("CFDI40149",
                    "Receptor: con Rfc " + rfc + " el DomicilioFiscalReceptor (" + cp +
                        ") debe ser igual a LugarExpedicion (" + lugar + ").",
                    receptor, "DomicilioFiscalReceptor");
  }
  if (!generico && !extranjero) {
    c.informe.Aviso("CFDI40143",
                    "El Rfc, el Nombre y el DomicilioFiscalReceptor del receptor "
                    "no se buscan en la lista de RFC inscritos del SAT (dato que solo tiene el "
                    "PAC).");
  }

  // Residence abroad and foreign tax id: only for the foreign generic RFC.
  const auto residencia = receptor.FindAttribute("ResidenciaFiscal");
  const auto num_reg = receptor.FindAttribute("NumRegIdTrib");
  const Fila* pais = nullptr;
  if (residencia) {
    pais = c.cat["cfdi_40_paises"].Buscar(*residencia);
    if (pais == nullptr) {
      c.informe.Error(
          "CFDI40150",
          "Receptor: ResidenciaFiscal (" + *residencia + ") no es una clave del catálogo c_Pais.",
          receptor, "ResidenciaFiscal");
    } else if (*residencia == "MEX") {
      c.informe.Error("CFDI40152", "Receptor: ResidenciaFiscal no puede ser MEX.", receptor,
                      "ResidenciaFiscal");
    } else if (!extranjero) {
      c.informe.Error("CFDI40151",
                      "Receptor: ResidenciaFiscal (" + *residencia +
                          ") solo puede registrarse con el Rfc XEXX010101000; el Rfc es " + rfc +
                          ".",
                      receptor, "ResidenciaFiscal");
    }
  } else if (extranjero && (c.comercio_exterior || num_reg)) {
    c.informe.Error(
        "CFDI40153",
        "Receptor: con Rfc XEXX010101000 y " +
            std::string(c.comercio_exterior ? "complemento de comercio exterior" : "NumRegIdTrib") +
            " el atributo ResidenciaFiscal es obligatorio.",
        receptor, "ResidenciaFiscal");
  }
  if (num_reg) {
    if (!extranjero) {
      c.informe.Error("CFDI40154",
                      "Receptor: NumRegIdTrib (" + *num_reg +
                          ") solo puede registrarse con el Rfc XEXX010101000; el Rfc es " + rfc +
                          ".",
                      receptor, "NumRegIdTrib");
    } else if (pais != nullptr && !(*pais)["patron_identidad_tributaria"].empty()) {
      // A pattern that does not compile is the catalogue's fault: not checked.
      const std::string patron((*pais)["patron_identidad_tributaria"]);
      if (cfdi::xml::CoincideConPatron(patron, *num_reg) == false) {
        c.informe.Error("CFDI40156",
                        "Receptor: NumRegIdTrib (" + *num_reg + ") no cumple el formato de " +
                            *residencia + " (" + patron + ").",
                        receptor, "NumRegIdTrib");
      }
    }
  } else if (extranjero && c.comercio_exterior) {
    c.informe.Error("CFDI40155",
                    "Receptor: con Rfc XEXX010101000 y complemento de comercio "
                    "exterior el atributo NumRegIdTrib es obligatorio.",
                    receptor, "NumRegIdTrib");
  }

  // Regime and use against the person type. A generic RFC has 13
  // characters: a person. Its regime is 616 (no tax obligations), but 605
  // (wages) on a payroll document: the payroll complement asks for the
  // worker's regime whatever the RFC.
  const std::string regimen_generico = c.tipo == "N" ? "605" : "616";
  const Fila* fila_regimen = c.Vigente("cfdi_40_regimenes_fiscales", regimen);
  if (fila_regimen == nullptr) {
    c.informe.Error("CFDI40157",
                    "Receptor: RegimenFiscalReceptor (" + regimen +
                        ") no es una clave vigente del catálogo c_RegimenFiscal.",
                    receptor, "RegimenFiscalReceptor");
  } else if ((generico || extranjero) && regimen != regimen_generico) {
    c.informe.Error(
        "CFDI40159",
        "Receptor: con Rfc " + rfc + (c.tipo == "N" ? " en un comprobante de nómina" : "") +
            " el RegimenFiscalReceptor debe ser " + regimen_generico + " y es " + regimen + ".",
        receptor, "RegimenFiscalReceptor");
  } else if (!fila_regimen->Marca(EsMoral(rfc) ? "aplica_moral" : "aplica_fisica")) {
    c.informe.Error("CFDI40158",
                    "Receptor: el RegimenFiscalReceptor " + regimen + " no aplica a una " +
                        Persona(rfc) + " (Rfc " + rfc + ").",
                    receptor, "RegimenFiscalReceptor");
  }
  // The use is held to the receiver's person type and regime as the
  // catalogue lists them, the generic RFCs included (S01, G02 and CP01 all
  // admit 616).
  const Fila* fila_uso = c.Vigente("cfdi_40_usos_cfdi", uso);
  if (fila_uso == nullptr) {
    c.informe.Error(
        "CFDI40160",
        "Receptor: UsoCFDI (" + uso + ") no es una clave vigente del catálogo c_UsoCFDI.", receptor,
        "UsoCFDI");
  } else if (!fila_uso->Marca(EsMoral(rfc) ? "aplica_moral" : "aplica_fisica")) {
    c.informe.Error(
        "CFDI40161",
        "Receptor: el UsoCFDI " + uso + " no aplica a una " + Persona(rfc) + " (Rfc " + rfc + ").",
        receptor, "UsoCFDI");
  } else if (fila_regimen != nullptr &&
             !EnLista((*fila_uso)["regimenes_fiscales_receptores"], regimen)) {
    c.informe.Error(
        "CFDI40161",
        "Receptor: el UsoCFDI " + uso + " no corresponde al RegimenFiscalReceptor " + regimen + ".",
        receptor, "UsoCFDI");
  }
  // The catalogue opens the uses of payment receipts (CP01) and payroll
  // (CN01) to the regimes of any receiver, so no rule of the SAT's matrix
  // keeps them off an invoice or a credit note: the program's own check.
  if ((c.tipo == "I" || c.tipo == "E") && (uso == "CP01" || uso == "CN01")) {
    c.informe.Error("UsoCFDI",
                    "Receptor: el UsoCFDI " + uso + " es el de los " +
                        (uso == "CP01" ? "recibos de pago (Pagos)" : "recibos de nómina (Nómina)") +
                        ", no el de un comprobante de " + (c.tipo == "I" ? "ingreso" : "egreso") +
                        ".",
                    receptor, "UsoCFDI");
  }
}

}  // namespace

void ReglasEmisorReceptor(Contexto& c) {
  Emisor(c);
  Receptor(c);
}

}  // namespace zorbel::sat
