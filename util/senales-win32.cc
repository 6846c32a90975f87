/*
 * Windows signal handling: the console control handler, called on a system thread, only queues a
 * stop. EsperarSenal takes queued signals in order under a mutex and condition variable.
 * EnviarSenal queues its signal directly and is the only source of a reload.
 */
#include <condition_variable>
#include <deque>
#include <mutex>

#include "util/senales.h"
#include "util/sistema_win32.h"

namespace zorbel::util {

namespace {

// What the console handler (another thread of the system's) queued for
// EsperarSenal.
struct Cola {
  std::mutex mutex;
  std::condition_variable cambio;
  std::deque<Senal> senales;
};

Cola& LaCola() {
  // A function-local static, built on the first call; PrepararSenales calls it before installing
  // the handler.
  static Cola cola;
  return cola;
}

void Encolar(Senal s) {
  Cola& cola = LaCola();
  {
    std::lock_guard<std::mutex> lock(cola.mutex);
    cola.senales.push_back(s);
  }
  // Notified after the lock is released, so the woken waiter does not block on the mutex again.
  cola.cambio.notify_all();
}

BOOL WINAPI Manejador(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Encolar(Senal::terminar);
      // TRUE tells the system the event is handled; events returning FALSE go on to the next
      // handler.
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void PrepararSenales() {
  LaCola();
  SetConsoleCtrlHandler(Manejador, TRUE);
}

Senal EsperarSenal() {
  Cola& cola = LaCola();
  std::unique_lock<std::mutex> lock(cola.mutex);
  // The predicate covers spurious wakeups and a signal queued before the wait began.
  cola.cambio.wait(lock, [&] { return !cola.senales.empty(); });
  const Senal s = cola.senales.front();
  cola.senales.pop_front();
  return s;
}

void EnviarSenal(Senal s) {
  Encolar(s);
}

}  // namespace zorbel::util
