#pragma once

namespace httplib {
struct Response;
} // namespace httplib

namespace devserver {

// Makes the response a JSON reply whose body never ends: chunks without an announced length, as fast as the
// client takes them, until the client hangs up or the server stops. For tests of clients that must not hold
// a whole reply however large it grows.
void sendEndlessBody(httplib::Response& response);

} // namespace devserver
