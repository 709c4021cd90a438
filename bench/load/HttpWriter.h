#pragma once
// A writer of the server's load: signs up (or in) on its own connection, then PUTs its own
// "PlayerData" record again and again over that keep-alive connection.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "load/Connection.h"
#include "load/HttpReplyReader.h"
#include "load/PlayerRecordBody.h"
#include "load/Requests.h"
#include "load/WriteLoop.h"

namespace Load {

struct HttpWriterSetup {
    HttpTarget target;
    tcp::endpoint server;
    std::optional<net::ip::address> source;
    std::string email;
    std::string password;
    bool signUp = true;  // else sign in to the account made before
    uint64_t firstSequence = 1;
};

class HttpWriter : public WriteLoop {
public:
    HttpWriter(net::io_context& io, HttpWriterSetup setup);
    ~HttpWriter() override;

    void Prepare(std::function<void(const std::string& error)> ready) override;
    void Stop() override;

    const Account& AccountOf() const { return account; }
    std::string RecordPath() const { return "PlayerData/" + account.localId; }

private:
    void SendWrite(uint64_t sequence) override;
    void OnBytes(std::string_view bytes);
    void OnAnswer(int status, const std::string& body);
    void OnEnd(const std::string& why);

    HttpWriterSetup setup;
    std::shared_ptr<Connection> connection;
    HttpReplyReader reader;
    std::function<void(const std::string&)> ready;
    Account account;
    std::optional<PlayerRecordBody> record;
};

// "HTTP 401: Permission denied" from an answer's status and JSON error text.
std::string AnswerError(int status, const std::string& body);

}  // namespace Load
