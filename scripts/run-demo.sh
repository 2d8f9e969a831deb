#!/usr/bin/env bash
# Builds the program (not the tests), creates the demo database when missing and starts the
# program on it. Any argument replaces the parameter text: "" starts without user and password,
# so the login dialog asks for them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh layoutdepositos crea_base_demo
mkdir -p demo
if [ ! -f demo/demo.db ]; then
  echo "== creating the demo database demo/demo.db"
  ./build/schema/crea_base_demo demo/demo.db
fi
echo "== starting the program on demo/demo.db"
export LD_CARPETA_PROGRAMA="$PWD/demo"
if [ $# -gt 0 ]; then
  exec ./build/layoutdepositos "$@"
fi
# The items go in the environment, not on the command line, where every user could read them.
LD_PARAMETROS="@Server=sqlite:$PWD/demo/demo.db;@DbName=DEMO;@Usuario=DEMO;@Password=demo;" \
  exec ./build/layoutdepositos
