#pragma once
// A writer of Redis's load: SET of its own key to a player's record, again and again.
#include <functional>
#include <memory>
#include <string>

#include "load/Connection.h"
#include "load/PlayerRecordBody.h"
#include "load/WriteLoop.h"

namespace Load {

class RedisWriter : public WriteLoop {
public:
    RedisWriter(net::io_context& io, tcp::endpoint server, std::string key, const std::string& playerId);
    ~RedisWriter() override;

    void Prepare(std::function<void(const std::string& error)> ready) override;
    void Stop() override;

private:
    void SendWrite(uint64_t sequence) override;
    void OnBytes(std::string_view bytes);
    void OnEnd(const std::string& why);

    tcp::endpoint server;
    std::string key;
    PlayerRecordBody record;
    std::shared_ptr<Connection> connection;
    std::string input;
};

}  // namespace Load
