#!/usr/bin/env python3
"""Seed corpus of fuzz_pkcs12: digital-ID files made by `openssl pkcs12 -export` in each
protection it offers (password "seed", one derivation round, so that a seed opens at once), as
DER, as PEM and as bare Base64.

usage: seeds_fuzz_pkcs12.py CORPUS_DIR OUT_DIR   (the corpus is not used)
"""
import base64
import os

from seeds_openssl import openssl, seed_folders

VARIANTS = {
    "default": [],
    "legacy": ["-legacy"],
    "rc2-128-2des": ["-legacy", "-certpbe", "PBE-SHA1-RC2-128", "-keypbe", "PBE-SHA1-2DES"],
    "des-ede3": ["-certpbe", "des-ede3-cbc", "-keypbe", "des-ede3-cbc"],
    "aes-128-sha512-mac": ["-certpbe", "aes-128-cbc", "-keypbe", "aes-128-cbc",
                           "-macalg", "sha512"],
    "unprotected": ["-nomac", "-keypbe", "NONE", "-certpbe", "NONE"],
    "named-chain": ["-name", "Seed ID", "-certfile", "{chain}"],
}


def main():
    with seed_folders() as (out, path):
        for stem in ("signer", "ca"):
            openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", path(stem + ".key"), "-out", path(stem + ".pem"),
                    "-subj", "/CN=" + stem, "-days", "30")
        for name, options in VARIANTS.items():
            target = path(name + ".p12")
            openssl("pkcs12", "-export", "-inkey", path("signer.key"), "-in", path("signer.pem"),
                    "-out", target, "-passout", "pass:seed", "-iter", "1",
                    *[o.replace("{chain}", path("ca.pem")) for o in options])
            with open(target, "rb") as f:
                der = f.read()
            lines = base64.encodebytes(der)
            with open(os.path.join(out, name + ".p12"), "wb") as f:
                f.write(der)
            with open(os.path.join(out, name + ".pem"), "wb") as f:
                f.write(b"-----BEGIN PKCS12-----\n" + lines + b"-----END PKCS12-----\n")
            with open(os.path.join(out, name + ".b64"), "wb") as f:
                f.write(lines)


if __name__ == "__main__":
    main()
