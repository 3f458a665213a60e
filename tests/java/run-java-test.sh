#!/usr/bin/env bash
# run-java-test.sh JAVA CLASSES LIBRARY: runs the bridge test with the library loaded into the JVM.
# A library built with the sanitizers needs their runtimes loaded before the JVM starts; the JVM
# itself catches SIGSEGV on purpose and leaves memory to its collector, so the sanitizers must leave
# those signals alone and not report the JVM's own allocations as leaks.
set -euo pipefail
java="$1" classes="$2" library="$3"

preload=$(ldd "$library" | awk '$1 ~ /^lib(asan|ubsan)\.so/ { print $3 }' | tr '\n' ':')
if [ -n "$preload" ]; then
    export LD_PRELOAD="${preload%:}${LD_PRELOAD:+:$LD_PRELOAD}"
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}handle_segv=0:allow_user_segv_handler=1"
fi

# -Xcheck:jni reports misuse of JNI (a call with an exception pending, a leaked local frame) as a
# warning; the test counts any such warning as a failure.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
"$java" -Xcheck:jni -Djava.library.path="$(dirname "$library")" -cp "$classes" \
    com.brightOak.tova.BridgeTest "$(basename "$library" .so | sed 's/^lib//')" 2>&1 |
    tee "$output" || status=$?
if grep -q "WARNING in native method" "$output"; then
    echo "FAILED: the JVM reported misuse of JNI" >&2
    exit 1
fi
exit "$status"
