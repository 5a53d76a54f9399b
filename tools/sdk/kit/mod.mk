# The rules of a mod built with the Zelkor SDK. A mod's Makefile sets the
# variables below and includes this file:
#
#   ZELKOR_SDK         the SDK's folder (the one holding include/, lib/, bin/, tools/)
#   DLL                the mod's DLL                       (default: the folder's name .dll)
#   SOURCES            its C++ files                       (default: every .cpp of the folder)
#   TEST_SCENARIO      the scenario `make test` runs       (default: test.scenario)
#   PICTURES_SCENARIO  the scenario `make pictures` runs   (default: pictures.scenario)
#   GUIDE              the players' guide, README.txt of `make dist` (default: README.md)
#   VERSION            the version in the package's name   (default: 1.0.0)
#
# Targets:
#   make           the DLL, with MinGW-w64 (x86_64-w64-mingw32-g++, posix threads)
#   make test      the test scenario in the SDK's harness under Wine (Xvfb, a fresh prefix)
#   make pictures  the menu pages the pictures scenario opens, drawn by the real
#                  Flash-format player in headless Chromium: build/pictures/*.png
#   make dist      dist/{DLL name}-{VERSION}.zip: the DLL, README.txt, SHA256SUMS.txt
#   make clean
#
# make pictures reads two variables of the environment:
#   NODE_PATH      a node_modules folder holding playwright-core and the npm
#                  Flash-format player (@ruffle-rs/ruffle)
#   ZK_CHROMIUM    the Chromium it runs headless (default: chromium on the PATH)

DLL ?= $(notdir $(CURDIR)).dll
SOURCES ?= $(wildcard *.cpp)
TEST_SCENARIO ?= test.scenario
PICTURES_SCENARIO ?= pictures.scenario
GUIDE ?= README.md
VERSION ?= 1.0.0

MINGW ?= x86_64-w64-mingw32
MINGW_CXX ?= $(shell command -v $(MINGW)-g++-posix || command -v $(MINGW)-g++)
MINGW_LD ?= $(MINGW)-ld
MINGW_NM ?= $(MINGW)-nm
MINGW_CXXFILT ?= $(MINGW)-c++filt

# No C runtime, no exceptions or RTTI, nothing imported: the framework's own flags.
MOD_CXXFLAGS := -std=gnu++17 -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
  -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -fno-stack-protector -fno-builtin-malloc -fno-builtin-free -fvisibility=hidden \
  -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers \
  -DZK_DLL_BUILD=1 -I$(ZELKOR_SDK)/include $(EXTRA_CXXFLAGS)
MOD_LDFLAGS := -shared -nostdlib -nostartfiles -Wl,-e,0 -Wl,--no-insert-timestamp \
  -Wl,--enable-auto-image-base -Wl,--exclude-all-symbols

OBJECTS := $(SOURCES:%.cpp=build/%.o)

.PHONY: all test pictures dist clean
all: $(DLL)

build:
	@mkdir -p build

build/%.o: %.cpp | build
	$(MINGW_CXX) $(MOD_CXXFLAGS) -MMD -MP -c $< -o $@

build/mod_dll.x: | build
	@python3 $(ZELKOR_SDK)/tools/dll_script.py $(MINGW_LD) $@

# A global that needs a constructor is named (object file and symbol) before
# the linker would refuse it without a name.
$(DLL): $(OBJECTS) build/mod_dll.x
	@python3 $(ZELKOR_SDK)/tools/check_globals.py $(MINGW_NM) $(MINGW_CXXFILT) \
	  $(foreach s,$(SOURCES),build/$(s:.cpp=.o)=$(s)) -- $(MINGW_CXX) $(MOD_CXXFLAGS)
	$(MINGW_CXX) $(MOD_LDFLAGS) -Wl,-T,build/mod_dll.x $(ZELKOR_SDK)/lib/exports.def -o $@ $(OBJECTS) \
	  -Wl,--push-state,--whole-archive $(ZELKOR_SDK)/lib/libzelkor.a -Wl,--pop-state

test: $(DLL)
	@bash $(ZELKOR_SDK)/tools/run_scenario.sh $(DLL) $(TEST_SCENARIO) build/test

pictures: $(DLL)
	@bash $(ZELKOR_SDK)/tools/pictures.sh $(DLL) $(PICTURES_SCENARIO) build/pictures

dist: $(DLL)
	@python3 $(ZELKOR_SDK)/tools/mod_dist.py $(DLL) $(GUIDE) $(VERSION) dist

clean:
	rm -rf build dist $(DLL)

-include $(OBJECTS:.o=.d)
