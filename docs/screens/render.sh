#!/bin/sh
# Renders the screens of the installer's skin into this folder with cv-render.
#   docs/screens/render.sh [BUILD_DIR]    (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
render="$build/bin/cv-render"
skin="$root/res/skin"
lang='language\language_english.xml'

"$render" --skin "$skin" --form InstallMainWnd.xml --out "$here/front_page.png" --size 650x371 --language "$lang"
"$render" --skin "$skin" --form InstallMainWnd.xml --out "$here/settings_open.png" --size 650x571 --language "$lang" \
  --option install_setting=1 --text "install_file_path_edit=/home/user/.local/opt/Lumora/Lumora Pixelle"
"$render" --skin "$skin" --form InstallMainWnd.xml --out "$here/running_40.png" --size 650x360 --language "$lang" \
  --select main_tablayout=1 --remove hor_option=4 --progress install_progress=40 --text install_label=40% --ticks 12
"$render" --skin "$skin" --form InstallMainWnd.xml --out "$here/result_success.png" --size 650x371 --language "$lang" \
  --select page_layout=1
"$render" --skin "$skin" --form InstallMainWnd.xml --out "$here/result_failure.png" --size 650x371 --language "$lang" \
  --select page_layout=1 --visible layout_install_ok=0 --visible layout_install_fail=1
"$render" --skin "$skin" --form MessageBox.xml --out "$here/message_box.png" \
  --text "msg_describe=Please read and accept the {a}{u}Privacy Policy{/u}{/a} and the {a}{u}License Agreement{/u}{/a} before installing." \
  --text "btn_yes=Agree and Install" --text "btn_no=Decline"
"$render" --skin "$skin" --form transWnd.xml --out "$here/start_animation.png"
