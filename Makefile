# Thin wrapper over CMake: `make run` opens the sample, `make test` runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = load keys
SOAK_KEYS ?= 3000000
PREFIX     ?= /usr/local
DESTDIR    ?=
BINDIR      = $(DESTDIR)$(PREFIX)/bin
MAN1DIR     = $(DESTDIR)$(PREFIX)/share/man/man1

.PHONY: all build build-asan release run test test-unit bench bench-peers fuzz soak clean format install uninstall screenshots

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_PROFILE=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The editor optimised with the profile of a scripted session, in a build of
# its own: $(RELEASE_BUILD)/tessaly.
release:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_PROFILE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target tessaly

run: build
	./$(BUILD)/tessaly examples/sample.lsp

# Every test in the normal build (unit, behaviour and terminal tests), then the
# unit and behaviour tests again under AddressSanitizer and UBSan.
test: build build-asan
	ctest --test-dir $(BUILD) --output-on-failure
	ctest --test-dir $(ASAN_BUILD) --output-on-failure

# Each fuzz target for FUZZ_SECONDS under ASan and UBSan, from the committed
# seeds; what it finds goes to $(FUZZ_BUILD)/corpus, crashes to $(FUZZ_BUILD)/.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTESSALY_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t && \
		echo "fuzz_$$t for $(FUZZ_SECONDS) s" && \
		./$(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_BUILD)/crash-$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t \
			>$(FUZZ_BUILD)/fuzz_$$t.log 2>&1 \
			|| { tail -n 60 $(FUZZ_BUILD)/fuzz_$$t.log; exit 1; }; \
		tail -n 6 $(FUZZ_BUILD)/fuzz_$$t.log; \
	done

# The soak with SOAK_KEYS keys (the normal suite runs a smaller one).
soak: build
	TESSALY_SOAK_KEYS=$(SOAK_KEYS) ./$(BUILD)/tessaly_tests --gtest_filter='Soak.*'

# The binary and the manual page under PREFIX, staged below DESTDIR when given.
install: build
	install -d $(BINDIR) $(MAN1DIR)
	install -m 755 $(BUILD)/tessaly $(BINDIR)/tessaly
	install -m 644 docs/tessaly.1 $(MAN1DIR)/tessaly.1

uninstall:
	rm -f $(BINDIR)/tessaly $(MAN1DIR)/tessaly.1

# The README's pictures of the sample, drawn from the in-memory console's cells.
screenshots: build
	./$(BUILD)/screenshot docs/sample-full.svg examples/sample.lsp
	./$(BUILD)/screenshot docs/sample-com-mat-compress.svg examples/sample.lsp F7 F8 F9

bench: build
	./$(BUILD)/tessaly_bench

# Tessaly against vim, mg, nano and kakoune (those installed) as whole programs
# on a pseudo-terminal; takes minutes. PEERS_FLAGS passes options, e.g. --runs 1.
PEERS_FLAGS ?=
bench-peers: build
	python3 bench/peers.py ./$(BUILD)/tessaly $(PEERS_FLAGS)

format:
	clang-format -i $$(find src tests bench tools -name '*.cpp' -o -name '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD)
