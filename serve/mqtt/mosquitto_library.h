// libmosquitto, opened on first use: linking it (and the TLS libraries it
// brings) would load them at the start of every run of the command line tool
// that holds the web host, a few milliseconds of CPU each time.
#pragma once
#include <mosquitto.h>

#include "platform/sys/lazy_library.h"

namespace mqtt {

#define TAVIK_MOSQUITTO_FUNCTIONS(X)        \
  X(lib, mosquitto_lib_init)                \
  X(lib, mosquitto_new)                     \
  X(lib, mosquitto_destroy)                 \
  X(lib, mosquitto_int_option)              \
  X(lib, mosquitto_connect_callback_set)    \
  X(lib, mosquitto_disconnect_callback_set) \
  X(lib, mosquitto_message_callback_set)    \
  X(lib, mosquitto_log_callback_set)        \
  X(lib, mosquitto_reconnect_delay_set)     \
  X(lib, mosquitto_will_set)                \
  X(lib, mosquitto_username_pw_set)         \
  X(lib, mosquitto_tls_set)                 \
  X(lib, mosquitto_tls_opts_set)            \
  X(lib, mosquitto_tls_insecure_set)        \
  X(lib, mosquitto_connect_async)           \
  X(lib, mosquitto_loop_start)              \
  X(lib, mosquitto_loop_stop)               \
  X(lib, mosquitto_publish)                 \
  X(lib, mosquitto_subscribe)               \
  X(lib, mosquitto_disconnect)              \
  X(lib, mosquitto_strerror)                \
  X(lib, mosquitto_connack_string)

struct MosquittoLibrary {
  TAVIK_MOSQUITTO_FUNCTIONS(TAVIK_LAZY_MEMBER)
};

// Null when the library or one of its functions cannot be found.
const MosquittoLibrary* LoadMosquitto();

}  // namespace mqtt
