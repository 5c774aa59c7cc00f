#!/usr/bin/env python3
"""Seed corpus of fuzz_cms: SignedData made by `openssl cms -sign` (detached and embedded, with
and without signed attributes, EC and RSA signers, with a chain), and time-stamp responses and
their bare tokens made by `openssl ts -reply` for a request over the SHA-256 of "seed" (the
imprint the fuzz target asks for), plus a refused response.

usage: seeds_fuzz_cms.py CORPUS_DIR OUT_DIR   (the corpus is not used)
"""
import hashlib
import os
import shutil

from seeds_openssl import openssl, seed_folders

LEAF_EXT = "[v3]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
TSA_EXT = ("[v3]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
           "extendedKeyUsage=critical,timeStamping\n")
TSA_CNF = """[tsa]
serial = {serial}
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""

CMS_VARIANTS = {
    "ec-detached": ("ec", ["-binary"]),
    "ec-noattr": ("ec", ["-binary", "-noattr"]),
    "ec-embedded": ("ec", ["-nodetach"]),
    "rsa-detached-chain": ("rsa", ["-binary", "-certfile", "{ca}"]),
    "rsa-pss": ("rsa", ["-binary", "-keyopt", "rsa_padding_mode:pss"]),
    "ec-sha384": ("ec", ["-binary", "-md", "sha384"]),
    "ec-keyid": ("ec", ["-binary", "-keyid"]),
}


def main():
    with seed_folders() as (out, path):

        def write(name, text):
            with open(path(name), "w") as f:
                f.write(text)

        write("leaf.cnf", LEAF_EXT)
        write("tsa_ext.cnf", TSA_EXT)
        write("tsa.serial", "01\n")
        write("tsa.cnf", TSA_CNF.format(serial=path("tsa.serial")))
        write("content.txt", "seed")
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", path("ca.key"), "-out", path("ca.pem"), "-subj", "/CN=Seed CA",
                "-days", "30")
        for stem, key_args, ext in (
                ("ec", ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"], "leaf.cnf"),
                ("rsa", ["-newkey", "rsa:2048"], "leaf.cnf"),
                ("tsa", ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"], "tsa_ext.cnf")):
            openssl("req", "-new", *key_args, "-nodes", "-keyout", path(stem + ".key"), "-out",
                    path(stem + ".csr"), "-subj", "/CN=Seed " + stem)
            openssl("x509", "-req", "-in", path(stem + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                    path("ca.key"), "-set_serial", "4097", "-days", "30", "-out",
                    path(stem + ".pem"), "-extfile", path(ext), "-extensions", "v3")
        for name, (signer, options) in CMS_VARIANTS.items():
            openssl("cms", "-sign", "-in", path("content.txt"), "-signer", path(signer + ".pem"),
                    "-inkey", path(signer + ".key"), "-outform", "DER",
                    "-out", os.path.join(out, name + ".p7s"),
                    *[o.replace("{ca}", path("ca.pem")) for o in options])

        digest = hashlib.sha256(b"seed").hexdigest()
        for name, options in (("plain", []), ("nonce-certs", ["-cert"])):
            query = path(name + ".tsq")
            openssl("ts", "-query", "-sha256", "-digest", digest, "-out", query,
                    *(options if options else ["-no_nonce"]))
            reply = os.path.join(out, name + ".tsr")
            openssl("ts", "-reply", "-config", path("tsa.cnf"), "-section", "tsa", "-queryfile",
                    query, "-inkey", path("tsa.key"), "-signer", path("tsa.pem"),
                    "-chain", path("ca.pem"), "-out", reply)
            openssl("ts", "-reply", "-in", reply, "-token_out",
                    "-out", os.path.join(out, name + ".tst"))
        # A SHA-1 request the authority's configuration does not allow: a refused response.
        openssl("ts", "-query", "-sha1", "-digest", hashlib.sha1(b"seed").hexdigest(),
                "-no_nonce", "-out", path("sha1.tsq"))
        write("refuse.cnf", TSA_CNF.format(serial=path("tsa.serial")).replace(
            "digests = sha256, sha384, sha512", "digests = sha512"))
        openssl("ts", "-reply", "-config", path("refuse.cnf"), "-section", "tsa", "-queryfile",
                path("sha1.tsq"), "-inkey", path("tsa.key"), "-signer", path("tsa.pem"),
                "-out", os.path.join(out, "refused.tsr"))
        shutil.copy(path("plain.tsq"), os.path.join(out, "request.tsq"))


if __name__ == "__main__":
    main()
