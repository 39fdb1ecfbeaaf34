#!/usr/bin/env bash
# tests/scripts/layer_build_check.sh <cmake> <layer check project> <layers module> <scratch folder>
# An include of a higher layer's header added to a file after the build
# folder was configured stops the next build, with no configure in between.
set -euo pipefail
cmake=$1
project=$2
module=$3
scratch=$4
rm -rf "$scratch"
"$cmake" -S "$project" -B "$scratch" -DBRINDLE_LAYERS_MODULE="$module" >/dev/null
"$cmake" --build "$scratch" --target brindle_layer_includes >/dev/null ||
  { echo "layer_build_check: the sound tree did not build"; exit 1; }
echo '#include "client/seams.h"' >>"$scratch/tree/text/records.cpp"
if output=$("$cmake" --build "$scratch" --target brindle_layer_includes 2>&1); then
  echo "layer_build_check: a build with an upward include went through:"
  echo "$output"
  exit 1
fi
if ! grep -q 'text/records.cpp (text) includes client/seams.h, a header of the higher layer client' <<<"$output"; then
  echo "layer_build_check: the build stopped without naming the include:"
  echo "$output"
  exit 1
fi
echo "layer_build_check: passed"
