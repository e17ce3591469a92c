#!/usr/bin/env bash
# The installer's main job on the local demo services:
#  1. builds everything (scripts/setup.sh installs the Debian packages as root);
#  2. makes a demo code-signing CA and certificate, and a signed demo setup
#     package for the product "Lumora Pixelle";
#  3. starts cv-maker-services on loopback with that package, the configuration
#     reply, the geolocation reply and the collectors;
#  4. packs an installer whose services point there and whose trust anchor is
#     the demo CA, and starts it.
# With a display a person sees the window, clicks install and starts the
# product. Without one the same flow runs offscreen with AutoRun, and the
# script prints where the product was installed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

bash scripts/setup.sh
BIN=$ROOT/build/bin

DEMO=${DEMO_DIR:-$(mktemp -d /tmp/cv-demo.XXXXXX)}
mkdir -p "$DEMO"
echo "demo: working in $DEMO"
cd "$DEMO"

# --- 1. keys and the signed package ------------------------------------------
if [ ! -f sign.pem ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
    -subj "/CN=Corvane Demo Root CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout sign.key -out sign.csr -subj "/CN=Corvane Demo Code Signing" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > sign.ext
  openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out sign.pem -days 30 \
    -extfile sign.ext 2>/dev/null
fi
PACKAGE=LumoraPixelle_setup.exe
mkdir -p services/packages
cp "$BIN/demo-setup" "services/packages/$PACKAGE"
# A real setup package is large; the installer refuses anything under 1 MiB as
# a broken download. Pad the demo one (the program runs all the same).
truncate -s 3M "services/packages/$PACKAGE"
"$BIN/cv-sign" --key sign.key --cert sign.pem "services/packages/$PACKAGE"
MD5=$(md5sum "services/packages/$PACKAGE" | cut -d' ' -f1)
SIZE=$(stat -c %s "services/packages/$PACKAGE")

# --- 2. the local services ----------------------------------------------------
rm -f services/port
"$BIN/cv-maker-services" --root services --port-file services/port > services.log 2>&1 &
SERVICES_PID=$!
cleanup() { kill "$SERVICES_PID" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 100); do [ -s services/port ] && break; sleep 0.1; done
PORT=$(cat services/port)
BASE="http://127.0.0.1:$PORT"
echo "demo: cv-maker-services on $BASE (pid $SERVICES_PID)"

python3 - "$BASE" "$PACKAGE" "$MD5" "$SIZE" <<'PY'
import json, sys, urllib.request
base, package, md5, size = sys.argv[1:5]
product = {
    "Software_name": "Lumora Pixelle", "Software_version": "1.0.0.0",
    "Process_name": "LumoraPixelle.exe",
    "Download_url": f"{base}/packages/{package}",
    "Extra_download_url": f"{base}/packages/{package}",
    "Md5": md5, "Md5_extra": md5, "Filesize": size,
}
for key, value in (("product", product), ("geo_country", "US")):
    req = urllib.request.Request(f"{base}/__control/state", method="POST",
                                 data=json.dumps({"key": key, "value": value}).encode(),
                                 headers={"Content-Type": "application/json"})
    urllib.request.urlopen(req, timeout=10).read()
PY

# --- 3. the demo installer ----------------------------------------------------
rm -rf skin && cp -r "$ROOT/res/skin" skin
cp ca.pem skin/configure/trusted_signers.pem
python3 - "$BASE" "$PACKAGE" <<'PY'
import base64, re, sys
base, package = sys.argv[1:3]
path = "skin/configure/services.xml"
text = open(path, encoding="utf-8").read()
def setting(key, value):
    global text
    text = re.sub(r'(<Label name="%s" text=")[^"]*(")' % key, lambda m: m.group(1) + value + m.group(2), text)
for key in ("ConfigQueryUrl", "ConfigQueryChinaUrl", "DataServiceUrl", "KitServiceUrl", "KitServiceChinaUrl",
            "CollectorUrl", "Ga4Url", "ExceptionUrl", "LogUploadUrl", "TicketServiceUrl"):
    setting(key, base)
setting("ConfigQueryTestUrl", base + "/test")
setting("GaV1Url", base + "/ga")  # the local services keep /collect for the collector
setting("DataServiceTestUrl", base)
setting("CollectorTestUrl", base)
setting("ExceptionTestUrl", base)
setting("LegacyLogServiceUrl", base + "/legacy")
setting("LegacyLogBaseFileUrl", base + "/logbase.txt")
setting("LegacyGeoIpUrl", base + "/csv/")
setting("GeoIpUrlBase64", base64.b64encode((base + "/json/").encode()).decode())
setting("TrustedSigners", "configure\\trusted_signers.pem")
open(path, "w", encoding="utf-8").write(text)
product = "skin/configure/configure.xml"
text = open(product, encoding="utf-8").read()
def product_value(key, value):
    global text
    text = re.sub(r'(<Label name="%s" text=")[^"]*(")' % key, lambda m: m.group(1) + value + m.group(2), text)
for key in ("Download_url", "Extra_download_url"):
    product_value(key, f"{base}/packages/{package}")
# "start_app" starts the demo product itself (no finish page on the web, and
# the direct start rather than the desktop's opener).
product_value("FinishJumpUrl", "")
product_value("admin_flag", "1")
open(product, "w", encoding="utf-8").write(text)
PY
mkdir -p installer
"$BIN/cv-pack" --stub "$BIN/cv-installer-stub" --skin skin --out installer/LumoraPixelle_installer
echo "demo: installer packed at $DEMO/installer/LumoraPixelle_installer"

# --- 4. run it ------------------------------------------------------------------
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_GL=disable
if [ -n "${DISPLAY:-}" ] && [ "${CV_DEMO_HEADLESS:-0}" != 1 ]; then
  echo "demo: starting the installer window; tick the licence box and click install"
  "$DEMO/installer/LumoraPixelle_installer"
else
  echo "demo: no display: running the install offscreen with AutoRun"
  printf '[Settings]\nAutoRun=1\n' > installer/cv_downloader.cfg
  setsid "$DEMO/installer/LumoraPixelle_installer" > installer.out 2>&1 &
  INSTALLER_PID=$!
  found=""
  for _ in $(seq 600); do
    found=$(find /opt "$HOME/.local/opt" -name LumoraPixelle.exe.started -newer services/port 2>/dev/null | head -1 || true)
    [ -n "$found" ] && break
    kill -0 "$INSTALLER_PID" 2>/dev/null || break
    sleep 0.5
  done
  # AutoRun starts the installer again after a finished install: end the whole group.
  kill -- -"$INSTALLER_PID" 2>/dev/null || true
  if [ -n "$found" ]; then
    echo "demo: the product was installed and started: ${found%.started}"
  else
    product=$(find /opt "$HOME/.local/opt" -name LumoraPixelle.exe -newer services/port 2>/dev/null | head -1 || true)
    if [ -n "$product" ]; then
      echo "demo: the product was installed at $product"
    else
      echo "demo: the installer did not install the product; its output:"
      tail -20 installer.out
      exit 1
    fi
  fi
fi
