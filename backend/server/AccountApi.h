#pragma once
// Accounts in the shape of the hosted identity REST protocol: "/v1/accounts:<action>" and
// "/v1/token", plus the page the verification mail links to.
#include <string>

#include "server/HttpMessage.h"

namespace Server {

class SharedState;

HttpReply HandleAccounts(const HttpRequest& request, SharedState& state, const std::string& action);
HttpReply HandleToken(const HttpRequest& request, SharedState& state);
// GET "/emailVerification?oobCode=<code>": the link of the verification mail.
HttpReply HandleVerificationLink(const HttpRequest& request, SharedState& state);

// The link the verification mail carries, up to the code.
std::string VerificationLink(const SharedState& state);

}  // namespace Server
