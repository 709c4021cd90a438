#include "load/HttpWriter.h"

#include <nlohmann/json.hpp>

namespace Load {

std::string AnswerError(int status, const std::string& body) {
    std::string text = "HTTP " + std::to_string(status);
    // With exceptions turned off, a body that is not JSON becomes a discarded value; it fails
    // is_object, and the first 120 bytes of raw text are used instead.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("error")) {
        const nlohmann::json& error = answer["error"];
        if (error.is_string()) return text + ": " + error.get<std::string>();
        if (error.is_object() && error.contains("message") && error["message"].is_string()) {
            return text + ": " + error["message"].get<std::string>();
        }
    }
    if (!body.empty()) text += ": " + body.substr(0, 120);
    return text;
}

// The base is initialised before the members, so firstSequence is read before givenSetup is moved
// from.
HttpWriter::HttpWriter(net::io_context& io, HttpWriterSetup givenSetup)
    : WriteLoop(io, givenSetup.firstSequence), setup(std::move(givenSetup)) {}

HttpWriter::~HttpWriter() {
    if (connection) connection->Close();
}

void HttpWriter::Prepare(std::function<void(const std::string& error)> givenReady) {
    ready = std::move(givenReady);
    connection = std::make_shared<Connection>(Io(), setup.server, setup.source);
    // The callbacks hold a plain this, so the writer must outlive any of them that can still run.
    connection->Open(
        [this](const boost::system::error_code& error) {
            if (error) {
                OnEnd("cannot connect: " + error.message());
                return;
            }
            const std::string request = setup.signUp ? SignUpRequest(setup.target, setup.email, setup.password)
                                                     : SignInRequest(setup.target, setup.email, setup.password);
            connection->Send(request, [this](const boost::system::error_code& sent) {
                if (sent) OnEnd("cannot send: " + sent.message());
            });
        },
        [this](std::string_view bytes) { OnBytes(bytes); },
        [this](const boost::system::error_code& error) {
            // The end of input can itself complete an answer, so that one is delivered before the
            // end is reported.
            if (reader.EndOfInput() == HttpReplyReader::Progress::Complete) {
                const int status = reader.Status();
                const std::string body = std::move(reader.Body());
                reader.StartNext();
                OnAnswer(status, body);
            }
            OnEnd(error == net::error::eof ? "the server closed the connection" : error.message());
        });
}

void HttpWriter::Stop() {
    if (connection) connection->Close();
}

void HttpWriter::SendWrite(uint64_t sequence) {
    connection->Send(PutRequest(setup.target, RecordPath(), account.idToken, record->With(sequence)),
                     [this](const boost::system::error_code& error) {
                         if (error) OnEnd("cannot send: " + error.message());
                     });
}

void HttpWriter::OnBytes(std::string_view bytes) {
    HttpReplyReader::Progress progress = reader.Append(bytes);
    while (progress == HttpReplyReader::Progress::Complete) {
        const int status = reader.Status();
        // Status, closing flag and body are all taken before StartNext moves the reader on to the
        // next answer.
        const bool closes = reader.ClosesConnection();
        const std::string body = std::move(reader.Body());
        reader.StartNext();
        OnAnswer(status, body);
        if (closes) {
            OnEnd("the server closed the connection after an answer");
            return;
        }
        // Appending nothing asks the reader for a further answer in bytes it already holds, as one
        // read may carry several.
        progress = reader.Append({});
    }
    if (progress == HttpReplyReader::Progress::Failed) OnEnd("unreadable answer: " + reader.Error());
}

void HttpWriter::OnAnswer(int status, const std::string& body) {
    if (ready) {
        std::string error;
        std::optional<Account> made = status == 200 ? ReadAccount(body, error) : std::nullopt;
        if (status != 200) error = AnswerError(status, body);
        std::function<void(const std::string&)> done = std::move(ready);
        ready = nullptr;
        if (!made) {
            done((setup.signUp ? "sign-up of " : "sign-in of ") + setup.email + " failed: " + error);
            return;
        }
        account = *made;
        record.emplace(account.localId, setup.email);
        done("");
        return;
    }
    const bool written = status == 200 || status == 204;
    Answered(written, written ? std::string() : AnswerError(status, body));
}

void HttpWriter::OnEnd(const std::string& why) {
    connection->Close();
    if (ready) {
        std::function<void(const std::string&)> done = std::move(ready);
        ready = nullptr;
        done((setup.signUp ? "sign-up of " : "sign-in of ") + setup.email + ": " + why);
        return;
    }
    ConnectionFailed(why);
}

}  // namespace Load
