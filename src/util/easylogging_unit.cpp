// The library's implementation, compiled once into libcvlog.so so that the
// installer and libweblog.so share one logger storage.
#include "util/easylogging_config.h"
#include <easylogging++.cc>
