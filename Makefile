# Build, test and demo entry points. Every target installs what it needs first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 120
CMAKE_GEN  := -G Ninja

# Debian packages the build, the tests and the demo need.
PACKAGES := cmake ninja-build g++ make pkg-config git \
            libgtest-dev libgmock-dev libbenchmark-dev \
            clang libclang-rt-14-dev \
            libsodium-dev libmicrohttpd-dev libmbedtls-dev libzip-dev libpugixml-dev \
            qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc unixodbc \
            postgresql libpq-dev sqlite3 libsqlite3-dev \
            chromium wrk nginx libreoffice-calc-nogui poppler-utils time tzdata \
            qt6-translations-l10n dpkg-dev desktop-file-utils nodejs \
            libmosquitto-dev mosquitto mosquitto-clients openssl

.PHONY: all deps configure build test unit asan tsan fuzz package fuzz-run bench demo demo-window demo-programs format clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | grep -qx installed || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	fi
	@# npm comes with some builds of nodejs and on its own with Debian's.
	@command -v npm >/dev/null || { apt-get update -qq && apt-get install -y --no-install-recommends npm; }

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The suites that meet a real database get a throw-away PostgreSQL cluster.
PG_TEST := $(BUILD)/pg-test

unit: build
	@tools/pg_cluster/pg_cluster.sh start $(PG_TEST)
	@. $(PG_TEST)/env; cd $(BUILD) && ctest --output-on-failure -j $(JOBS); \
	    rc=$$?; cd $(CURDIR) && tools/pg_cluster/pg_cluster.sh stop $(PG_TEST); exit $$rc

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTRELMO_SANITIZE=ON

asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the suites labelled "threads", some of which meet a real database. The
# suppressions cover only what the uninstrumented libraries do inside themselves.
PG_TSAN := $(TSAN_BUILD)/pg-test
TSAN_SUPPRESSIONS := $(CURDIR)/tools/tsan/suppressions.txt

$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTRELMO_TSAN=ON

tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	@tools/pg_cluster/pg_cluster.sh start $(PG_TSAN)
	@. $(PG_TSAN)/env; cd $(TSAN_BUILD) && \
	    TSAN_OPTIONS="halt_on_error=1 suppressions=$(TSAN_SUPPRESSIONS)" \
	    ctest --output-on-failure -L threads -j $(JOBS); \
	    rc=$$?; cd $(CURDIR) && tools/pg_cluster/pg_cluster.sh stop $(PG_TSAN); exit $$rc

# The sanitizer build doubles the time; `make asan` runs it on its own.
test: unit

# libFuzzer builds with clang; `make fuzz` runs every target for FUZZ_SECONDS.
$(FUZZ_BUILD)/build.ninja: | deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DTRELMO_FUZZ=ON

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for f in $(FUZZ_BUILD)/fuzz/*_fuzzer; do \
	    name=$$(basename $$f _fuzzer); corpus=tests/fuzz/corpus/$$name; \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	    echo "== $$name for $(FUZZ_SECONDS) s"; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -timeout=5 $(FUZZ_BUILD)/corpus/$$name $$corpus || exit 1; \
	done

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x $$b ] && $$b; done; true

package: build
	cd $(BUILD) && cpack

# The demo needs only the programs it runs (and the web folder), not the tests and benchmarks.
demo-programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target metersim trelmo dbfeeder opcclient trelmo_web_site

demo: demo-programs
	@tools/demo/demo.sh $(BUILD)

# The same meters with trelmo's operator window instead of --headless.
demo-window: demo-programs
	@TRELMO_DEMO_WINDOW=1 tools/demo/demo.sh $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
