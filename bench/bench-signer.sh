# Sourced by the signing benchmarks: one RSA-2048 signer in the folder, as key.pem and cert.pem
# and as the DER key.der (PKCS#8) and cert.der that the benchmark programs read.
make_bench_signer() {
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1/key.pem" -out "$1/cert.pem" \
    -subj "/CN=Bench Signer" -days 30 2>/dev/null
  openssl pkcs8 -topk8 -nocrypt -in "$1/key.pem" -outform DER -out "$1/key.der"
  openssl x509 -in "$1/cert.pem" -outform DER -out "$1/cert.der"
}
