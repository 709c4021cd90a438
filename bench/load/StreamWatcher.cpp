#include "load/StreamWatcher.h"

#include <algorithm>

#include "load/HttpWriter.h"
#include "load/PlayerRecordBody.h"

namespace Load {

// The connection reads `setup`, not the moved-from argument, so `setup` must stay declared before
// it.
StreamWatcher::StreamWatcher(net::io_context& io, StreamSetup givenSetup)
    : setup(std::move(givenSetup)),
      connection(std::make_shared<Connection>(io, setup.server, setup.source, 4096)),
      deadline(io) {}

StreamWatcher::~StreamWatcher() { connection->Close(); }

void StreamWatcher::Open(Clock::duration timeout, std::function<void(const std::string& error)> givenOpened) {
    opened = std::move(givenOpened);
    deadline.expires_after(timeout);
    deadline.async_wait([this, timeout](const boost::system::error_code& error) {
        // Cancelling the timer gives an error here. An expiry that was already queued when Resolve
        // cancelled it arrives without one, and the empty `opened` catches that case.
        if (error || !opened) return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
        connection->Close();
        Resolve("no first value within " + std::to_string(seconds) + " s");
    });
    connection->Open(
        [this](const boost::system::error_code& error) {
            if (error) {
                End("cannot connect: " + error.message());
                return;
            }
            connection->Send(StreamRequest(setup.target, setup.path, setup.idToken),
                             [this](const boost::system::error_code& sent) {
                                 if (sent) End("cannot send: " + sent.message());
                             });
        },
        [this](std::string_view bytes) { OnBytes(bytes); },
        [this](const boost::system::error_code& error) {
            // An error answer may be complete only once the connection closes; its status and body
            // then say more than the plain end of the stream.
            if (reader.HasHead() && reader.Status() != 200 &&
                reader.EndOfInput() == HttpReplyReader::Progress::Complete) {
                End(AnswerError(reader.Status(), reader.Body()));
                return;
            }
            End(error == net::error::eof ? "the server closed the stream" : error.message());
        });
}

void StreamWatcher::Stop() {
    connection->Close();
    deadline.cancel();
}

void StreamWatcher::OnBytes(std::string_view bytes) {
    const HttpReplyReader::Progress progress = reader.Append(bytes);
    if (progress == HttpReplyReader::Progress::Failed) {
        End("unreadable answer: " + reader.Error());
        return;
    }
    if (!reader.HasHead()) return;
    // A refusal is held until its body is complete, so that the error can include it.
    if (reader.Status() != 200) {
        if (progress == HttpReplyReader::Progress::Complete) End(AnswerError(reader.Status(), reader.Body()));
        return;
    }
    std::string& text = reader.Body();
    bool readable = true;
    std::vector<Common::StreamEvent> arrived = events.Feed(text, readable);
    // The reader appends to this body, so clearing it keeps a long stream from growing and from
    // feeding the same bytes twice.
    text.clear();
    // Events that came before an unreadable line or the end of the stream are still handled.
    for (const Common::StreamEvent& event : arrived) OnEvent(event.name, event.data);
    if (!readable) {
        End("an event line longer than the stream allows");
        return;
    }
    if (progress == HttpReplyReader::Progress::Complete) End("the server ended the stream");
}

void StreamWatcher::OnEvent(std::string_view name, std::string_view data) {
    if (!open) {
        if (name == "put") {
            open = true;
            if (const std::optional<uint64_t> sequence = SequenceIn(data)) lastSequence = *sequence;
            Resolve("");
        }
        return;
    }
    if (name == "cancel" || name == "auth_revoked") {
        End("the server sent " + std::string(name));
        return;
    }
    if (!setup.writer || (name != "put" && name != "patch")) return;
    const std::optional<uint64_t> sequence = SequenceIn(data);
    if (!sequence) return;
    const WriteLoop& writer = *setup.writer;
    const auto measured = [&](uint64_t of) {
        const std::optional<Clock::time_point> sent = writer.Sent().SentAt(of);
        return sent && writer.Window().Measures(*sent);
    };
    if (*sequence <= lastSequence) {
        if (measured(*sequence)) ++outOfOrder;
        return;
    }
    // The values between were each readable once their write was answered. The send log
    // remembers the last 4096 sends: no need to look further back.
    if (lastSequence != 0) {
        const uint64_t from = std::max(lastSequence + 1, *sequence > 4096 ? *sequence - 4096 : 0);
        for (uint64_t between = from; between < *sequence; ++between) skipped += measured(between) ? 1 : 0;
    }
    lastSequence = *sequence;
    if (measured(*sequence)) notifications.Add(Clock::now() - *writer.Sent().SentAt(*sequence));
}

void StreamWatcher::Resolve(const std::string& error) {
    deadline.cancel();
    // Emptied before the call, so a second Resolve, even from inside the callback, does nothing.
    std::function<void(const std::string&)> done = std::move(opened);
    opened = nullptr;
    if (done) done(error);
}

void StreamWatcher::End(const std::string& why) {
    connection->Close();
    if (opened) {
        Resolve(why);
        return;
    }
    if (ended.empty()) ended = why;
}

}  // namespace Load
