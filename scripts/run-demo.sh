#!/usr/bin/env bash
# Builds the program, creates the demo database when missing and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p demo
if [ ! -f demo/demo.db ]; then
  echo "== creating the demo database demo/demo.db"
  ./build/schema/crea_base_demo demo/demo.db
fi
echo "== starting the program on demo/demo.db"
export LD_CARPETA_PROGRAMA="$PWD/demo"
# The items go in the environment, not on the command line, where every user could read them.
LD_PARAMETROS="@Server=sqlite:$PWD/demo/demo.db;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" \
  exec ./build/layoutdepositos
