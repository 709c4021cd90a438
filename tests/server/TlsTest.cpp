/*
 * Checks that the server speaks HTTPS with a certificate it is given and refuses to start on
 * unusable settings. MakeCertificate builds a throwaway self-signed certificate with OpenSSL and
 * writes it and its key as PEM files. The server loads both files, while the test's clients get
 * the certificate alone as the one to trust. The refusal test needs no certificate, since Listen
 * has to fail for each of its rows.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>

#include "ServerFixture.h"

namespace {

// A self-signed certificate for localhost and 127.0.0.1, written as PEM files.
struct SelfSigned {
    // Used on both ends: the server presents it, and the clients are told to trust it.
    std::filesystem::path cert;
    std::filesystem::path key;
};

// The callback must return 1 on success, as the OpenSSL PEM writers do. The file is closed whether
// or not the write worked, and a file that cannot be opened gives false without calling back.
bool WritePem(const std::filesystem::path& file, const std::function<int(FILE*)>& write) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    const bool ok = write(out) == 1;
    std::fclose(out);
    return ok;
}

SelfSigned MakeCertificate(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting a minute in the past keeps the certificate from counting as not yet valid when it
    // is used straight away.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate requires.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, extension, -1);
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_EXTENSION_free(extension);
    }
    // The signature covers the names, dates, key and extensions, so signing comes after all of
    // them are set.
    X509_sign(cert, key, EVP_sha256());
    SelfSigned files{folder / "cert.pem", folder / "key.pem"};
    EXPECT_TRUE(WritePem(files.cert, [&](FILE* out) { return PEM_write_X509(out, cert); }));
    // No cipher and no passphrase are passed, so the key is written unencrypted and the server can
    // load it without a prompt.
    EXPECT_TRUE(WritePem(
        files.key, [&](FILE* out) { return PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr); }));
    // The subject name fetched above belongs to the certificate and goes with it. The key has its
    // own reference and is freed separately.
    X509_free(cert);
    EVP_PKEY_free(key);
    return files;
}

TEST(Tls, ServesHttpsWithTheGivenCertificate) {
    // The process id in the folder name keeps test processes running side by side from overwriting
    // each other's files.
    const SelfSigned files =
        MakeCertificate(std::filesystem::temp_directory_path() / ("mv_tls_" + std::to_string(getpid())));
    Server::ServerOptions options = TestServer::Options();
    options.tlsCertFile = files.cert;
    options.tlsKeyFile = files.key;
    Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(options);
    ASSERT_TRUE(server.Ok()) << server.error;
    ASSERT_TRUE(server.value->Run(TestServer::Get().core()).Ok());
    const std::string base = server.value->BaseUrl();
    ASSERT_TRUE(base.starts_with("https://"));

    // The last field names the certificate this client trusts. The plain Get below leaves it out
    // and ends with status 0, meaning no HTTP answer at all.
    const HttpResponse version = Http(HttpCall{"GET", base + "/Version.json", "", {}, files.cert});
    EXPECT_EQ(version.status, 200) << version.error;
    EXPECT_EQ(version.body, "\"1.0\"");
    EXPECT_EQ(Get(base + "/Version.json").status, 0) << "an unknown certificate is not trusted";
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.value->Port()) + "/Version.json";
    EXPECT_EQ(Get(plain).status, 0) << "plain HTTP gets no answer on the TLS port";

    EventStreamReader stream(base + "/Version.json", files.cert);
    const std::optional<StreamEvent> first = stream.NextNamed("put");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, R"({"path":"/","data":"1.0"})");
    EXPECT_TRUE(stream.NextNamed("keep-alive"));
    // The stream is still open at this point, so stopping the server must also end connections
    // that would otherwise go on.
    server.value->Stop();
    EXPECT_TRUE(stream.WaitEnded());
}

TEST(Tls, StartRefusals) {
    struct Case {
        const char* what;
        std::string host;
        std::string cert;
        std::string key;
        bool insecure;
        // A fragment the error message must contain, so the rest of the wording may change.
        std::string error;
    };
    // Each row has to reach its own check. The last one sets insecure so that the refusal of plain
    // HTTP does not come first, and the row with missing files names both so that it gets past the
    // demand for a pair.
    const std::vector<Case> cases = {
        {"plain off loopback", "0.0.0.0", "", "", false, "refusing plain HTTP"},
        {"a key without a certificate", "127.0.0.1", "", "/nonexistent/key.pem", false, "both"},
        {"missing certificate file", "127.0.0.1", "/nonexistent/cert.pem", "/nonexistent/key.pem", false,
         "cannot use the TLS certificate"},
        {"not an address", "example.com", "", "", true, "IP address"},
    };
    for (const Case& c : cases) {
        // Options start from the fixture's defaults in every round, so no row inherits a setting
        // from the one before.
        Server::ServerOptions options = TestServer::Options();
        options.host = c.host;
        options.tlsCertFile = c.cert;
        options.tlsKeyFile = c.key;
        options.insecure = c.insecure;
        Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(options);
        EXPECT_FALSE(server.Ok()) << c.what;
        EXPECT_NE(server.error.find(c.error), std::string::npos) << c.what << ": " << server.error;
    }
}

}  // namespace
