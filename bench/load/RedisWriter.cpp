/*
 * Sends SET commands over one connection and turns each reply line into an Answered call on the
 * WriteLoop base. There is no login, so Prepare is done once the connection opens, and SendWrite
 * may be called only after that. Failures from then on reach the base through OnEnd.
 */
#include "load/RedisWriter.h"

#include "load/Requests.h"

namespace Load {

RedisWriter::RedisWriter(net::io_context& io, tcp::endpoint server, std::string key, const std::string& playerId)
    : WriteLoop(io, 1), server(server), key(std::move(key)), record(playerId, playerId + "@example.com") {}

RedisWriter::~RedisWriter() {
    if (connection) connection->Close();
}

void RedisWriter::Prepare(std::function<void(const std::string& error)> ready) {
    connection = std::make_shared<Connection>(Io(), server, std::nullopt);
    connection->Open(
        [this, ready = std::move(ready)](const boost::system::error_code& error) {
            // A failed open is reported through ready alone; going through OnEnd would also tell
            // the base of a failed connection.
            if (error) connection->Close();
            ready(error ? "cannot connect to Redis at " + server.address().to_string() + ":" +
                              std::to_string(server.port()) + ": " + error.message()
                        : std::string());
        },
        [this](std::string_view bytes) { OnBytes(bytes); },
        [this](const boost::system::error_code& error) {
            OnEnd(error == net::error::eof ? "Redis closed the connection" : error.message());
        });
}

void RedisWriter::Stop() {
    if (connection) connection->Close();
}

void RedisWriter::SendWrite(uint64_t sequence) {
    connection->Send(RespSetCommand(key, record.With(sequence)), [this](const boost::system::error_code& error) {
        if (error) OnEnd("cannot send: " + error.message());
    });
}

// Reads do not follow reply boundaries, so input keeps an unfinished line for the next call:
// "+OK\r\n+O" gives one answer and leaves "+O".
void RedisWriter::OnBytes(std::string_view bytes) {
    input.append(bytes);
    size_t end = 0;
    while ((end = input.find("\r\n")) != std::string::npos) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 2);
        // A SET answers "+OK" or an error line ("-ERR ...", "-MISCONF ...").
        if (line == "+OK")
            Answered(true, "");
        else
            Answered(false, line.empty()     ? "empty reply"
                            : line[0] == '-' ? line.substr(1)
                                             : "unexpected reply " + line);
    }
}

// Closes first, so the connection is already shut when the base hears of the failure.
void RedisWriter::OnEnd(const std::string& why) {
    connection->Close();
    ConnectionFailed(why);
}

}  // namespace Load
