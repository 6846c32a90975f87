#include "cfdi/cadena_secuencias.h"

#include <string>

namespace zorbel::cfdi::cadena_internal {

namespace {

// --- Comprobante ----------------------------------------------------------

// Concept children after the concept's taxes: third-party data (4.0 only),
// customs information, property accounts, concept complements and parts.
#define ZORBEL_CONCEPTO_RESTO                                              \
  "InformacionAduanera[NumeroPedimento] CuentaPredial[Numero] "            \
  "ComplementoConcepto[@concepto] "                                        \
  "//Parte[ClaveProdServ* NoIdentificacion Cantidad* Unidad Descripcion* " \
  "ValorUnitario Importe //InformacionAduanera[NumeroPedimento*]] "

#define ZORBEL_CONCEPTO_IMPUESTOS                                              \
  "Impuestos/Traslados/Traslado[Base Impuesto TipoFactor TasaOCuota Importe] " \
  "Impuestos/Retenciones/Retencion[Base Impuesto TipoFactor TasaOCuota Importe] "

constexpr std::string_view kCfdi40 =
    "Version Serie Folio Fecha FormaPago NoCertificado CondicionesDePago SubTotal Descuento "
    "Moneda TipoCambio Total TipoDeComprobante Exportacion MetodoPago LugarExpedicion "
    "Confirmacion "
    "InformacionGlobal[Periodicidad Meses Año] "
    "CfdiRelacionados[TipoRelacion CfdiRelacionado[UUID]] "
    "Emisor[Rfc Nombre RegimenFiscal FacAtrAdquirente] "
    "Receptor[Rfc Nombre DomicilioFiscalReceptor ResidenciaFiscal NumRegIdTrib "
    "RegimenFiscalReceptor UsoCFDI] "
    "Conceptos/Concepto[ClaveProdServ NoIdentificacion Cantidad ClaveUnidad Unidad Descripcion* "
    "ValorUnitario Importe Descuento ObjetoImp " ZORBEL_CONCEPTO_IMPUESTOS
    "ACuentaTerceros[RfcACuentaTerceros NombreACuentaTerceros RegimenFiscalACuentaTerceros "
    "DomicilioFiscalACuentaTerceros] " ZORBEL_CONCEPTO_RESTO
    "] "
    "Impuestos[Retenciones/Retencion[Impuesto Importe] TotalImpuestosRetenidos "
    "Traslados/Traslado[Base Impuesto TipoFactor TasaOCuota Importe] TotalImpuestosTrasladados] "
    "Complemento[@complemento40]";

constexpr std::string_view kCfdi33 =
    "Version Serie Folio Fecha FormaPago NoCertificado CondicionesDePago SubTotal Descuento "
    "Moneda TipoCambio Total TipoDeComprobante MetodoPago LugarExpedicion Confirmacion "
    "CfdiRelacionados[TipoRelacion CfdiRelacionado[UUID]] "
    "Emisor[Rfc Nombre RegimenFiscal] "
    "Receptor[Rfc Nombre ResidenciaFiscal NumRegIdTrib UsoCFDI] "
    "Conceptos/Concepto[ClaveProdServ NoIdentificacion Cantidad ClaveUnidad Unidad Descripcion* "
    "ValorUnitario Importe Descuento " ZORBEL_CONCEPTO_IMPUESTOS ZORBEL_CONCEPTO_RESTO
    "] "
    "Impuestos[Retenciones/Retencion[Impuesto Importe] TotalImpuestosRetenidos "
    "Traslados/Traslado[Impuesto TipoFactor TasaOCuota Importe] TotalImpuestosTrasladados] "
    "Complemento[@complemento33]";

#undef ZORBEL_CONCEPTO_RESTO
#undef ZORBEL_CONCEPTO_IMPUESTOS

constexpr std::string_view kTimbre =
    "Version* UUID* FechaTimbrado* RfcProvCertif* Leyenda~ SelloCFD* NoCertificadoSAT*";

// --- Complements --------------------------------------------------------------

constexpr std::string_view kPsgecfd = "nombre rfc noCertificado fechaAutorizacion noAutorizacion#";

constexpr std::string_view kDetallista =
    "documentStructureVersion orderIdentification/referenceIdentification[=.*] "
    "=orderIdentification/ReferenceDate =buyer/gln* =seller/gln* "
    "=seller/alternatePartyIdentification* =totalAmount/Amount* "
    "TotalAllowanceCharge[=specialServicesType] TotalAllowanceCharge[=Amount]";

constexpr std::string_view kImpuestosLocales =
    "version* TotaldeRetenciones* TotaldeTraslados* "
    "RetencionesLocales[ImpLocRetenido* TasadeRetencion* Importe] "
    "TrasladosLocales[ImpLocTrasladado* TasadeTraslado* Importe]";

constexpr std::string_view kDonatarias =
    "version* noAutorizacion* fechaAutorizacion* ?version=1.1[leyenda*]";

constexpr std::string_view kDivisas = "version* tipoOperacion*";

constexpr std::string_view kNotariosPublicos =
    "Version* DescInmuebles/DescInmueble[TipoInmueble* Calle* NoExterior NoInterior Colonia "
    "Localidad Referencia Municipio* Estado* Pais* CodigoPostal] "
    "DatosOperacion[NumInstrumentoNotarial* FechaInstNotarial* MontoOperacion* Subtotal* IVA*] "
    "DatosNotario[CURP* NumNotaria* EntidadFederativa* Adscripcion] "
    "DatosEnajenante[CoproSocConyugalE* "
    "!CoproSocConyugalE=No[DatosEnajenantesCopSC/DatosEnajenanteCopSC[Nombre* ApellidoPaterno "
    "ApellidoMaterno RFC* CURP Porcentaje*]] "
    "?CoproSocConyugalE=No[DatosUnEnajenante[Nombre* ApellidoPaterno* ApellidoMaterno RFC* "
    "CURP*]]] "
    "DatosAdquiriente[CoproSocConyugalE* "
    "!CoproSocConyugalE=No[DatosAdquirientesCopSC/DatosAdquirienteCopSC[Nombre* ApellidoPaterno "
    "ApellidoMaterno RFC* CURP Porcentaje*]] "
    "?CoproSocConyugalE=No[DatosUnAdquiriente[Nombre* ApellidoPaterno ApellidoMaterno RFC* "
    "CURP]]]";

#define ZORBEL_CCE_DOMICILIO                                                          \
  "Domicilio[Calle* NumeroExterior* NumeroInterior* Colonia* Localidad* Referencia* " \
  "Municipio* Estado* Pais* CodigoPostal*]"

constexpr std::string_view kComercioExterior11 =
    "Version* MotivoTraslado* TipoOperacion* ClaveDePedimento* CertificadoOrigen* "
    "NumCertificadoOrigen* NumeroExportadorConfiable* Incoterm* Subdivision* Observaciones* "
    "TipoCambioUSD* TotalUSD* "
    "Emisor[Curp* " ZORBEL_CCE_DOMICILIO
    "] "
    "Propietario[NumRegIdTrib* ResidenciaFiscal*] "
    "Receptor[NumRegIdTrib* " ZORBEL_CCE_DOMICILIO
    "] "
    "Destinatario[NumRegIdTrib* Nombre* " ZORBEL_CCE_DOMICILIO
    "] "
    "Mercancias/Mercancia[NoIdentificacion* FraccionArancelaria* CantidadAduana* UnidadAduana "
    "ValorUnitarioAduana* ValorDolares* "
    "DescripcionesEspecificas[Marca* Modelo SubModelo NumeroSerie]]";

#undef ZORBEL_CCE_DOMICILIO

constexpr std::string_view kPagos20 =
    "Version* "
    "Totales[TotalRetencionesIVA TotalRetencionesISR TotalRetencionesIEPS "
    "TotalTrasladosBaseIVA16 TotalTrasladosImpuestoIVA16 TotalTrasladosBaseIVA8 "
    "TotalTrasladosImpuestoIVA8 TotalTrasladosBaseIVA0 TotalTrasladosImpuestoIVA0 "
    "TotalTrasladosBaseIVAExento MontoTotalPagos] "
    "Pago[FechaPago FormaDePagoP MonedaP TipoCambioP Monto NumOperacion RfcEmisorCtaOrd "
    "NomBancoOrdExt CtaOrdenante RfcEmisorCtaBen CtaBeneficiario TipoCadPago CertPago CadPago "
    "SelloPago "
    "DoctoRelacionado[IdDocumento Serie Folio MonedaDR EquivalenciaDR NumParcialidad ImpSaldoAnt "
    "ImpPagado ImpSaldoInsoluto ObjetoImpDR "
    "ImpuestosDR/RetencionesDR/RetencionDR[BaseDR ImpuestoDR TipoFactorDR TasaOCuotaDR ImporteDR] "
    "ImpuestosDR/TrasladosDR/TrasladoDR[BaseDR ImpuestoDR TipoFactorDR TasaOCuotaDR ImporteDR]] "
    "ImpuestosP/RetencionesP/RetencionP[ImpuestoP ImporteP] "
    "ImpuestosP/TrasladosP/TrasladoP[BaseP ImpuestoP TipoFactorP TasaOCuotaP ImporteP]]";

constexpr std::string_view kPagos10 =
    "Version* "
    "Pago[FechaPago FormaDePagoP MonedaP TipoCambioP Monto NumOperacion RfcEmisorCtaOrd "
    "NomBancoOrdExt CtaOrdenante RfcEmisorCtaBen CtaBeneficiario TipoCadPago CertPago CadPago "
    "SelloPago "
    "DoctoRelacionado[IdDocumento Serie Folio MonedaDR TipoCambioDR MetodoDePagoDR NumParcialidad "
    "ImpSaldoAnt ImpPagado ImpSaldoInsoluto] "
    "Impuestos[Retenciones/Retencion[Impuesto Importe] TotalImpuestosRetenidos "
    "Traslados/Traslado[Impuesto TipoFactor TasaOCuota Importe] TotalImpuestosTrasladados]]";

// Transport sequence of the CartaPorte complements. The non-road transport
// modes follow the SAT's published transform of each version.
#define ZORBEL_CP_DOMICILIO                                                               \
  "Domicilio[Calle NumeroExterior NumeroInterior Colonia Localidad Referencia Municipio " \
  "Estado Pais CodigoPostal]"

#define ZORBEL_CP_UBICACIONES                                                                     \
  "Ubicaciones/Ubicacion[TipoUbicacion IDUbicacion RFCRemitenteDestinatario "                     \
  "NombreRemitenteDestinatario NumRegIdTrib ResidenciaFiscal NumEstacion NombreEstacion "         \
  "NavegacionTrafico FechaHoraSalidaLlegada TipoEstacion DistanciaRecorrida " ZORBEL_CP_DOMICILIO \
  "] "

#define ZORBEL_CP_MERCANCIA_INICIO                                                        \
  "Mercancia[BienesTransp ClaveSTCC Descripcion Cantidad ClaveUnidad Unidad Dimensiones " \
  "MaterialPeligroso CveMaterialPeligroso Embalaje DescripEmbalaje "

#define ZORBEL_CP_COFEPRIS                                                                     \
  "SectorCOFEPRIS NombreIngredienteActivo NomQuimico DenominacionGenericaProd "                \
  "DenominacionDistintivaProd Fabricante FechaCaducidad LoteMedicamento FormaFarmaceutica "    \
  "CondicionesEspTransp RegistroSanitarioFolioAutorizacion PermisoImportacion FolioImpoVUCEM " \
  "NumCAS RazonSocialEmpImp NumRegSanPlagCOFEPRIS DatosFabricante DatosFormulador "            \
  "DatosMaquilador UsoAutorizado "

#define ZORBEL_CP_MERCANCIA_VALOR \
  "PesoEnKg ValorMercancia Moneda FraccionArancelaria UUIDComercioExt "

#define ZORBEL_CP_MERCANCIA_FIN                                                             \
  "GuiasIdentificacion[NumeroGuiaIdentificacion DescripGuiaIdentificacion "                 \
  "PesoGuiaIdentificacion] CantidadTransporta[Cantidad IDOrigen IDDestino CvesTransporte] " \
  "DetalleMercancia[UnidadPesoMerc PesoBruto PesoNeto PesoTara NumPiezas]] "

#define ZORBEL_CP_DOCUMENTACION \
  "DocumentacionAduanera[TipoDocumento NumPedimento IdentDocAduanero RFCImpo] "

#define ZORBEL_CP_AUTOTRANSPORTE(vehiculo)                                         \
  "Autotransporte[PermSCT NumPermisoSCT IdentificacionVehicular[" vehiculo         \
  "] "                                                                             \
  "Seguros[AseguraRespCivil PolizaRespCivil AseguraMedAmbiente PolizaMedAmbiente " \
  "AseguraCarga PolizaCarga PrimaSeguro] Remolques/Remolque[SubTipoRem Placa]] "

#define ZORBEL_CP_AEREO                                                                   \
  "TransporteAereo[PermSCT* NumPermisoSCT* MatriculaAeronave NombreAseg NumPolizaSeguro " \
  "NumeroGuia* LugarContrato CodigoTransportista* RFCEmbarcador NumRegIdTribEmbarc "      \
  "ResidenciaFiscalEmbarc NombreEmbarcador] "

#define ZORBEL_CP_FERROVIARIO                                                        \
  "TransporteFerroviario[TipoDeServicio* TipoDeTrafico* NombreAseg NumPolizaSeguro " \
  "DerechosDePaso[TipoDerechoDePaso* KilometrajePagado*] "                           \
  "Carro[TipoCarro* MatriculaCarro* GuiaCarro* ToneladasNetasCarro* "                \
  "Contenedor[TipoContenedor* PesoContenedorVacio* PesoNetoMercancia*]]] "

#define ZORBEL_CP_MARITIMO_INICIO                                                         \
  "TransporteMaritimo[PermSCT NumPermisoSCT NombreAseg NumPolizaSeguro TipoEmbarcacion* " \
  "Matricula* NumeroOMI* AnioEmbarcacion NombreEmbarc NacionalidadEmbarc* "               \
  "UnidadesDeArqBruto* TipoCarga* "

#define ZORBEL_CP_FIGURAS                                                       \
  "FiguraTransporte/TiposFigura[TipoFigura RFCFigura NumLicencia NombreFigura " \
  "NumRegIdTribFigura ResidenciaFiscalFigura "                                  \
  "PartesTransporte[ParteTransporte] " ZORBEL_CP_DOMICILIO "]"

// 3.0 keeps its trailers under the vessel, 3.1 under each container.
#define ZORBEL_CP_MARITIMO_3X(remolques_en_contenedor, remolques_en_buque)                  \
  ZORBEL_CP_MARITIMO_INICIO                                                                 \
  "Eslora Manga Calado Puntal LineaNaviera NombreAgenteNaviero* NumAutorizacionNaviero* "   \
  "NumViaje NumConocEmbarc PermisoTempNavegacion "                                          \
  "Contenedor[TipoContenedor* MatriculaContenedor NumPrecinto IdCCPRelacionado PlacaVMCCP " \
  "FechaCertificacionCCP " remolques_en_contenedor "] " remolques_en_buque "] "

#define ZORBEL_CP_REMOLQUES_CCP "RemolquesCCP/RemolqueCCP[SubTipoRemCCP* PlacaCCP*]"

// From 3.0 on; the COFEPRIS data of a Mercancia are in the published 3.0
// transform as well as in 3.1.
#define ZORBEL_CP_MERCANCIAS_3X(maritimo)                                                   \
  "Mercancias[PesoBrutoTotal UnidadPeso PesoNetoTotal NumTotalMercancias CargoPorTasacion " \
  "LogisticaInversaRecoleccionDevolucion " ZORBEL_CP_MERCANCIA_INICIO ZORBEL_CP_COFEPRIS    \
      ZORBEL_CP_MERCANCIA_VALOR                                                             \
  "TipoMateria DescripcionMateria " ZORBEL_CP_DOCUMENTACION ZORBEL_CP_MERCANCIA_FIN         \
      ZORBEL_CP_AUTOTRANSPORTE("ConfigVehicular PesoBrutoVehicular PlacaVM AnioModeloVM^")  \
          maritimo ZORBEL_CP_AEREO ZORBEL_CP_FERROVIARIO "] "

constexpr std::string_view kCartaPorte20 =
    "Version* TranspInternac* EntradaSalidaMerc+ PaisOrigenDestino+ ViaEntradaSalida+ "
    "TotalDistRec* " ZORBEL_CP_UBICACIONES
    "Mercancias[PesoBrutoTotal UnidadPeso PesoNetoTotal NumTotalMercancias "
    "CargoPorTasacion " ZORBEL_CP_MERCANCIA_INICIO ZORBEL_CP_MERCANCIA_VALOR
    "Pedimentos[Pedimento] " ZORBEL_CP_MERCANCIA_FIN ZORBEL_CP_AUTOTRANSPORTE(
        "ConfigVehicular PlacaVM AnioModeloVM^") ZORBEL_CP_MARITIMO_INICIO
    "NumCertITC* Eslora Manga Calado LineaNaviera NombreAgenteNaviero* NumAutorizacionNaviero* "
    "NumViaje NumConocEmbarc Contenedor[MatriculaContenedor* TipoContenedor* "
    "NumPrecinto]] " ZORBEL_CP_AEREO ZORBEL_CP_FERROVIARIO "] " ZORBEL_CP_FIGURAS;

constexpr std::string_view kCartaPorte30 =
    "Version* IdCCP* TranspInternac* RegimenAduanero+ EntradaSalidaMerc+ PaisOrigenDestino+ "
    "ViaEntradaSalida+ TotalDistRec* RegistroISTMO+ UbicacionPoloOrigen+ "
    "UbicacionPoloDestino+ " ZORBEL_CP_UBICACIONES ZORBEL_CP_MERCANCIAS_3X(
        ZORBEL_CP_MARITIMO_3X("", ZORBEL_CP_REMOLQUES_CCP)) ZORBEL_CP_FIGURAS;

constexpr std::string_view kCartaPorte31 =
    "Version* IdCCP* TranspInternac* EntradaSalidaMerc+ PaisOrigenDestino+ ViaEntradaSalida+ "
    "TotalDistRec* RegistroISTMO+ UbicacionPoloOrigen+ UbicacionPoloDestino+ "
    "RegimenesAduaneros/RegimenAduaneroCCP[RegimenAduanero*] " ZORBEL_CP_UBICACIONES
        ZORBEL_CP_MERCANCIAS_3X(ZORBEL_CP_MARITIMO_3X(ZORBEL_CP_REMOLQUES_CCP, ""))
            ZORBEL_CP_FIGURAS;

constexpr std::string_view kIedu = "version* nombreAlumno* CURP* nivelEducativo* autRVOE* rfcPago";

// Parsed once, on first use.
struct Secuencias {
  Secuencia cfdi40 = ParseSecuencia(kCfdi40);
  Secuencia cfdi33 = ParseSecuencia(kCfdi33);
  Secuencia timbre = ParseSecuencia(kTimbre);
  Secuencia psgecfd = ParseSecuencia(kPsgecfd);
  Secuencia detallista = ParseSecuencia(kDetallista);
  Secuencia implocal = ParseSecuencia(kImpuestosLocales);
  Secuencia donatarias = ParseSecuencia(kDonatarias);
  Secuencia divisas = ParseSecuencia(kDivisas);
  Secuencia notarios = ParseSecuencia(kNotariosPublicos);
  Secuencia cce11 = ParseSecuencia(kComercioExterior11);
  Secuencia pagos20 = ParseSecuencia(kPagos20);
  Secuencia pagos10 = ParseSecuencia(kPagos10);
  Secuencia cp20 = ParseSecuencia(kCartaPorte20);
  Secuencia cp30 = ParseSecuencia(kCartaPorte30);
  Secuencia cp31 = ParseSecuencia(kCartaPorte31);
  Secuencia iedu = ParseSecuencia(kIedu);

  // The complement tests, in the order in which they are tried.
  TablaComplementos tablas[3] = {
      {
          {"PrestadoresDeServiciosDeCFD", "PrestadoresDeServiciosDeCFD", "", &psgecfd},
          {"detallista", "detallista", "http://www.sat.gob.mx/detallista", &detallista},
          {"ImpuestosLocales", "ImpuestosLocales", "", &implocal},
          {"Donatarias", "Donatarias", "", &donatarias},
          {"Divisas", "Divisas", "http://www.sat.gob.mx/divisas", &divisas},
          {"NotariosPublicos", "NotariosPublicos", "http://www.sat.gob.mx/notariospublicos",
           &notarios},
          {"cce11", "ComercioExterior", "http://www.sat.gob.mx/ComercioExterior11", &cce11},
          {"pago20", "Pagos", "http://www.sat.gob.mx/Pagos20", &pagos20},
          {"cartaporte20", "CartaPorte", "", &cp20},
          {"cartaporte30", "CartaPorte", "http://www.sat.gob.mx/CartaPorte30", &cp30},
          {"cartaporte31", "CartaPorte", "http://www.sat.gob.mx/CartaPorte31", &cp31},
      },
      {
          {"PrestadoresDeServiciosDeCFD", "PrestadoresDeServiciosDeCFD", "", &psgecfd},
          {"detallista", "detallista", "http://www.sat.gob.mx/detallista", &detallista},
          {"ImpuestosLocales", "ImpuestosLocales", "", &implocal},
          {"Donatarias", "Donatarias", "", &donatarias},
          {"Divisas", "Divisas", "http://www.sat.gob.mx/divisas", &divisas},
          {"NotariosPublicos", "NotariosPublicos", "http://www.sat.gob.mx/notariospublicos",
           &notarios},
          {"cce11", "ComercioExterior", "http://www.sat.gob.mx/ComercioExterior11", &cce11},
          {"pago10", "Pagos", "http://www.sat.gob.mx/Pagos", &pagos10},
          {"cartaporte20", "CartaPorte", "", &cp20},
      },
      {
          {"iedu", "instEducativas", "http://www.sat.gob.mx/iedu", &iedu},
      },
  };
};

const Secuencias& Todas() {
  static const Secuencias s;
  return s;
}

}  // namespace

const Secuencia& SecuenciaCfdi40() {
  return Todas().cfdi40;
}
const Secuencia& SecuenciaCfdi33() {
  return Todas().cfdi33;
}
const Secuencia& SecuenciaTimbre() {
  return Todas().timbre;
}
const TablaComplementos& Tabla(int id) {
  return Todas().tablas[id];
}

}  // namespace zorbel::cfdi::cadena_internal
