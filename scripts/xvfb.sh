# Sourced by the benchmark scripts: a private Xvfb on a free display number.
#
#   start_xvfb FOLDER SCREEN [PREFIX...]
#
# Starts Xvfb with one screen SCREEN (WxHxD), run through PREFIX (such as
# taskset -c 9-10) when given; its display number comes through -displayfd
# into FOLDER/display and its messages go to FOLDER/xvfb.log. Sets xvfb to
# its process id and exports DISPLAY; returns 1 when it does not start.
start_xvfb() {
  local folder=$1 screen=$2
  shift 2
  : >"$folder/display"
  "$@" Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
  [ -s "$folder/display" ] || return 1
  export DISPLAY=":$(head -n1 "$folder/display")"
}
