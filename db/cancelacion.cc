#include "db/cancelacion.h"

namespace zorbel::db {

std::vector<std::string> RecibosDePagoVivos(Database&, int64_t) {
  return {};
}

}  // namespace zorbel::db
