#include "cfdi/holders.h"

#include "util/por_hilo.h"

namespace zorbel::cfdi {

#define ZORBEL_HOLDER_INSTANCE(Class, Name) \
  Class& Name() {                           \
    return util::DelHilo<Class>();          \
  }

ZORBEL_HOLDER_INSTANCE(TPSGECFD, PSGECFD)
ZORBEL_HOLDER_INSTANCE(TDetallista, Detallista)
ZORBEL_HOLDER_INSTANCE(TImpuestoLocal, ImpuestoLocal)
ZORBEL_HOLDER_INSTANCE(TDonatarias, Donatarias)
ZORBEL_HOLDER_INSTANCE(TTimbre, Timbre)
ZORBEL_HOLDER_INSTANCE(TIedu, Iedu)
ZORBEL_HOLDER_INSTANCE(TDivisas, Divisas)
ZORBEL_HOLDER_INSTANCE(TNotariosPublicos, NotariosPublicos)
ZORBEL_HOLDER_INSTANCE(TComplementoPagos, ComplementoPagos)
ZORBEL_HOLDER_INSTANCE(TComplementoPagos2, ComplementoPagos2)
ZORBEL_HOLDER_INSTANCE(TComplementoComExt, ComplementoComExt)
ZORBEL_HOLDER_INSTANCE(TCartaPorte20, CartaPorte20)
ZORBEL_HOLDER_INSTANCE(TCartaPorte30, CartaPorte30)
ZORBEL_HOLDER_INSTANCE(TCartaPorte31, CartaPorte31)

#undef ZORBEL_HOLDER_INSTANCE

}  // namespace zorbel::cfdi
