#!/usr/bin/env bash
# The publisher's key pair for program updates, and the signature beside an
# update information file. Needs the openssl command (Debian: openssl).
#
#   update-signing.sh keygen FOLDER
#       makes FOLDER/publisher-private.pem (keep it secret, never in the
#       repository) and FOLDER/publisher-public.pem, and prints the public
#       key as the 64 hexadecimal digits that src/update/PublisherKey.cpp holds
#   update-signing.sh public-key PRIVATE.pem
#       prints those 64 digits again
#   update-signing.sh sign PRIVATE.pem FILE.INF
#       writes FILE.INF.sig (the 64-byte Ed25519 signature of FILE.INF as it
#       is); publish both together, after the last change to FILE.INF
#   update-signing.sh verify PUBLIC.pem FILE.INF
#       checks FILE.INF.sig against FILE.INF
set -euo pipefail

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

public_hex() {
  # The raw key is the last 32 bytes of the DER form.
  openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
  echo
}

[ $# -ge 2 ] || usage
case "$1" in
  keygen)
    [ $# -eq 2 ] || usage
    folder=$2
    mkdir -p "$folder"
    if [ -e "$folder/publisher-private.pem" ]; then
      echo "$folder/publisher-private.pem exists; not replaced" >&2
      exit 1
    fi
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$folder/publisher-private.pem")
    openssl pkey -in "$folder/publisher-private.pem" -pubout -out "$folder/publisher-public.pem"
    public_hex "$folder/publisher-private.pem"
    ;;
  public-key)
    [ $# -eq 2 ] || usage
    public_hex "$2"
    ;;
  sign)
    [ $# -eq 3 ] || usage
    openssl pkeyutl -sign -rawin -inkey "$2" -in "$3" -out "$3.sig.tmp"
    mv -f "$3.sig.tmp" "$3.sig"
    ;;
  verify)
    [ $# -eq 3 ] || usage
    openssl pkeyutl -verify -rawin -pubin -inkey "$2" -in "$3" -sigfile "$3.sig"
    ;;
  *) usage ;;
esac
