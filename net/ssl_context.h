#pragma once

#include <string>

#include <openssl/ssl.h>

// The one TLS context of the process; null until vask_ssl_startup() made it.
extern SSL_CTX* global_ssl_context;
// The cipher string that the context and every new connection use.
extern const char* global_ssl_cipher_parms;

int vask_ssl_startup();
// Why the last vask_ssl_startup() failed, in the TLS library's words on one
// printable line; empty after a success.
const char* vask_ssl_startup_failure();

// The TLS library's words for one of its error codes: the reason, or the
// whole error text for a code without one; empty for 0.
std::string vask_ssl_error_reason(unsigned long error);

const char* vask_ssl_disable_null_auth();
const char* vask_ssl_allow_null_auth();
const char* vask_ssl_require_null_auth();

// File names for a serving process, read by the next vask_ssl_startup().
void vask_ssl_set_rsa_key_file(const char* name);
void vask_ssl_set_rsa_cert_file(const char* name);
void vask_ssl_set_rsa_chain_file(const char* name);
const char* vask_ssl_get_rsa_key_file();
const char* vask_ssl_get_rsa_cert_file();
const char* vask_ssl_get_rsa_chain_file();

void vask_ssl_set_entropy_function(void (*function)());

// Temporary Diffie-Hellman groups for a serving process, each built once and
// kept. The callback never offers a group below 2048 bits: shorter requests
// get the 2048-bit group.
DH* get_tmp_dh_callback(SSL* ssl, int is_export, int key_length);
DH* ssl_get_dh0512();
DH* ssl_get_dh0768();
DH* ssl_get_dh1024();
DH* ssl_get_dh1536();
DH* ssl_get_dh2048();
DH* ssl_get_dh3072();
DH* ssl_get_dh4096();
