#pragma once
// A recording database for the tests of the steps: every query, statement
// and procedure call is kept with its parameters, in order; queries answer
// with rows scripted by a fragment of their SQL, procedures with scripted
// return values (1 when none is scripted).

#include <deque>
#include <exception>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "db/database.h"

namespace zorbel::facturacion {

// A row from (column, value) pairs; std::nullopt is null.
inline db::Row Fila(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> cols) {
  db::Row r;
  for (const auto& [name, value] : cols) r.Add(name, value);
  return r;
}

class BdFalsa final : public db::Database {
 public:
  struct Evento {
    enum class Clase { consulta, sentencia, procedimiento } clase;
    std::string texto;  // SQL, or the procedure's name
    db::Params params;

    // The value bound as `nombre`; monostate when it was not bound.
    db::Value Param(const std::string& nombre) const {
      for (const auto& p : params) {
        if (p.name == nombre) return p.value;
      }
      return std::monostate{};
    }
  };

  // Queries whose SQL contains `fragmento` answer `fila` (nullopt: no row).
  // The first matching script wins.
  void Responder(std::string fragmento, std::optional<db::Row> fila) {
    respuestas_.emplace_back(std::move(fragmento), std::move(fila));
  }
  // The next call of `procedimiento` returns `valor` (queued per name).
  void Retornar(const std::string& procedimiento, int32_t valor) {
    retornos_[procedimiento].push_back(valor);
  }
  // The next call of `procedimiento` throws `error` instead.
  void Lanzar(const std::string& procedimiento, std::exception_ptr error) {
    lanzar_[procedimiento] = std::move(error);
  }

  std::optional<db::Row> QueryOne(const std::string& sql, const db::Params& params) override {
    eventos.push_back({Evento::Clase::consulta, sql, params});
    for (const auto& [fragmento, fila] : respuestas_) {
      if (sql.find(fragmento) != std::string::npos) return fila;
    }
    return std::nullopt;
  }
  std::vector<db::Row> Query(const std::string& sql, const db::Params& params) override {
    auto fila = QueryOne(sql, params);
    if (!fila) return {};
    return {*fila};
  }
  int64_t Execute(const std::string& sql, const db::Params& params) override {
    eventos.push_back({Evento::Clase::sentencia, sql, params});
    return 1;
  }
  int32_t CallProcedure(const std::string& name, const db::Params& params) override {
    eventos.push_back({Evento::Clase::procedimiento, name, params});
    if (auto l = lanzar_.find(name); l != lanzar_.end()) {
      std::exception_ptr error = std::move(l->second);
      lanzar_.erase(l);
      std::rethrow_exception(error);
    }
    auto& cola = retornos_[name];
    if (cola.empty()) return 1;
    int32_t v = cola.front();
    cola.pop_front();
    return v;
  }
  // Several calls of one procedure sent together: kept as one entry of
  // `envios` (name, calls), each call recorded as CallProcedure records it.
  std::vector<int32_t> CallProcedureRows(const std::string& name,
                                         const std::vector<db::Params>& filas) override {
    envios.emplace_back(name, filas.size());
    return db::Database::CallProcedureRows(name, filas);
  }
  std::string Engine() const override { return "falsa"; }
  // Alone in its process: every invoice is free.
  db::TomaFactura TomarFactura(int32_t) override {
    return {std::make_unique<db::BloqueoFactura>(), 0};
  }
  void Begin() override { eventos.push_back({Evento::Clase::sentencia, "BEGIN", {}}); }
  void Commit() override { eventos.push_back({Evento::Clase::sentencia, "COMMIT", {}}); }
  void Rollback() noexcept override {
    eventos.push_back({Evento::Clase::sentencia, "ROLLBACK", {}});
  }

  // The procedure calls, in order.
  std::vector<Evento> Llamadas() const {
    std::vector<Evento> out;
    for (const auto& e : eventos) {
      if (e.clase == Evento::Clase::procedimiento) out.push_back(e);
    }
    return out;
  }
  // The queries whose SQL contains `fragmento`, in order.
  std::vector<Evento> Consultas(const std::string& fragmento) const {
    std::vector<Evento> out;
    for (const auto& e : eventos) {
      if (e.clase == Evento::Clase::consulta && e.texto.find(fragmento) != std::string::npos) {
        out.push_back(e);
      }
    }
    return out;
  }

  std::vector<Evento> eventos;
  std::vector<std::pair<std::string, size_t>> envios;

 private:
  std::vector<std::pair<std::string, std::optional<db::Row>>> respuestas_;
  std::map<std::string, std::deque<int32_t>> retornos_;
  std::map<std::string, std::exception_ptr> lanzar_;
};

}  // namespace zorbel::facturacion
