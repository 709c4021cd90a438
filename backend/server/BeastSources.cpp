// The compiled parts of Asio and Beast, built once for the server instead of in every file
// that uses them.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
