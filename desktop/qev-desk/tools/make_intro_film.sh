#!/usr/bin/env bash
# Renders the boot page's intro film (boot/intro.mp4) and its poster (boot/poster.jpg):
# slow drifting blue light on the page's navy, with a faint KELVO word behind it.
# Needs ffmpeg built with libx264, libfreetype and the geq filter.
set -euo pipefail

boot_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../boot" && pwd)"
font="$boot_dir/fonts/Montserrat-Black.ttf"
film="$boot_dir/intro.mp4"
poster="$boot_dir/poster.jpg"

duration=18
fps=30
poster_at=7
# About 8 MB for the whole film.
video_kbps="${VIDEO_KBPS:-3570}"

[[ -f "$font" ]] || { echo "missing font: $font" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg not found on PATH" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Light is computed once on a small canvas and scaled up for each pass: the
# gradients are smooth, so nothing is lost, and the per-pixel expressions stay cheap.
# u, v: position in the frame (0..1); x distances are widened to 16:9 so the blobs stay round.
blob() { # centre-x centre-y radius
  echo "exp(-((($1)-X/W)*1.78*(($1)-X/W)*1.78+(($2)-Y/H)*(($2)-Y/H))/(2*$3*$3))"
}
# Three lights on slow, out-of-step orbits, and one soft diagonal sweep crossing once.
light_a="$(blob "0.50+0.26*sin(2*PI*T/18)" "0.42+0.16*sin(2*PI*T/13+1.1)" 0.22)"
light_b="$(blob "0.38+0.22*cos(2*PI*T/16+0.6)" "0.60+0.14*sin(2*PI*T/11)" 0.18)"
light_c="$(blob "0.66+0.18*sin(2*PI*T/20+2.3)" "0.34+0.12*cos(2*PI*T/15)" 0.28)"
sweep="0.22*exp(-pow(X/W*1.78+Y/H*0.7-(T/$duration*3.6-0.8),2)/0.05)"
# Vignette towards the edges keeps the centre of the page readable.
edge="(1-0.55*(pow(X/W-0.5,2)*2.2+pow(Y/H-0.45,2)*2.6))"
fade_in="min(1,T/2.5)"

# Page colours: navy #000b1c, deep #003da6, blue #005ce2, light blue #4d8fff.
channel() { # navy deep blue light
  echo "st(0,$light_a);st(1,$light_b);st(2,$light_c);st(3,$sweep);st(4,$fade_in*$edge);clip($1+ld(4)*(0.55*ld(2)*$2+0.62*ld(0)*$3+0.42*ld(1)*$4+ld(3)*$4),0,255)"
}
red="$(channel 0 0 0 77)"
green="$(channel 11 61 92 143)"
blue="$(channel 28 166 226 255)"

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:s=192x108:r=$fps:d=$duration" \
  -vf "format=gbrp,geq=r='$red':g='$green':b='$blue'" \
  -c:v ffv1 "$work/light.mkv"

word_alpha="0.06*min(1,max(0,(t-1.5)/4))"
filter="\
scale=1920:1080:flags=bicubic,\
drawtext=fontfile='$font':text=KELVO:fontsize=480:fontcolor=0x4d8fff:alpha='$word_alpha':x=(w-text_w)/2+40*sin(2*PI*t/$duration):y=(h-text_h)/2+20,\
gblur=sigma=10,\
noise=alls=5:allf=t:all_seed=7,\
format=yuv420p"

encode() { # pass output
  ffmpeg -hide_banner -loglevel error -y \
    -i "$work/light.mkv" \
    -vf "$filter" -an \
    -c:v libx264 -preset medium -profile:v high -pix_fmt yuv420p \
    -b:v "${video_kbps}k" -maxrate "$((video_kbps * 2))k" -bufsize "$((video_kbps * 4))k" \
    -pass "$1" -passlogfile "$work/x264" \
    -movflags +faststart "$2"
}

encode 1 "$work/first-pass.mp4"
encode 2 "$film"

# The mjpeg encoder writes baseline (sequential) JPEG.
ffmpeg -hide_banner -loglevel error -y -ss "$poster_at" -i "$film" \
  -frames:v 1 -q:v 2 -pix_fmt yuvj420p "$poster"

echo "wrote $film ($(stat -c %s "$film") bytes) and $poster ($(stat -c %s "$poster") bytes)"
