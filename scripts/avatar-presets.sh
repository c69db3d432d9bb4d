#!/usr/bin/env bash
# Draws the twelve built-in onboarding avatars (256 x 256 WebP) into assets/images/avatar/.
# Each is a gradient disc background with a simple emblem of its theme; re-run after changing a recipe.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets/images/avatar"
mkdir -p "$out"

# name, top colour, bottom colour, ImageMagick draw primitives of the emblem
draw() {
  local name="$1" top="$2" bottom="$3"; shift 3
  convert -size 256x256 gradient:"$top"-"$bottom" \
    \( -size 256x256 xc:none -fill 'rgba(255,255,255,0.10)' -draw 'circle 128,128 128,18' \) -composite \
    "$@" -strip -define webp:lossless=false -quality 88 "$out/$name.webp"
}

draw avatar_xianxia_01 '#2b5876' '#4e4376' \
  -fill '#f6f1d1' -draw 'circle 176,78 176,50' \
  -fill '#1b2a41' -draw 'polygon 0,256 70,130 120,190 170,110 256,220 256,256' \
  -fill 'rgba(255,255,255,0.35)' -draw 'roundrectangle 30,196 226,206 5,5'
draw avatar_xianxia_02 '#134e5e' '#71b280' \
  -stroke '#e8f5e9' -strokewidth 8 -draw 'line 70,200 186,56' -stroke none \
  -fill '#e8f5e9' -draw 'polygon 186,56 200,44 194,64' \
  -fill '#c8a951' -draw 'roundrectangle 62,188 92,204 4,4'
draw avatar_xianxia_03 '#ee9ca7' '#ffdde1' \
  -fill '#d81b60' -draw 'ellipse 128,150 26,62 0,360' \
  -fill '#ec407a' -draw 'ellipse 92,160 20,52 0,360' -draw 'ellipse 164,160 20,52 0,360' \
  -fill '#2e7d32' -draw 'ellipse 128,214 80,14 0,360'
draw avatar_xianxia_04 '#f7971e' '#ffd200' \
  -fill 'rgba(255,255,255,0.85)' -draw 'circle 90,150 90,120' -draw 'circle 130,134 130,96' \
  -draw 'circle 172,152 172,124' -draw 'roundrectangle 60,150 200,182 16,16'
draw avatar_spirit_beast_01 '#ff9a44' '#fc6076' \
  -fill '#fff3e0' -draw 'polygon 128,210 62,110 70,56 104,92 152,92 186,56 194,110' \
  -fill '#3e2723' -draw 'circle 104,128 104,118' -draw 'circle 152,128 152,118' -draw 'circle 128,176 128,168'
draw avatar_spirit_beast_02 '#a1c4fd' '#c2e9fb' \
  -fill '#ffffff' -draw 'ellipse 128,150 52,34 0,360' -draw 'polygon 80,140 20,100 96,126' \
  -draw 'polygon 176,140 236,100 160,126' \
  -fill '#e53935' -draw 'circle 128,96 128,86' -fill '#263238' -draw 'polygon 120,100 128,124 136,100'
draw avatar_anime_fantasy_01 '#8e2de2' '#4a00e0' \
  -fill none -stroke '#e1bee7' -strokewidth 5 -draw 'circle 128,128 128,56' -draw 'circle 128,128 128,80' \
  -stroke none -fill '#fff59d' -draw 'polygon 128,70 142,112 186,112 150,138 164,182 128,156 92,182 106,138 70,112 114,112'
draw avatar_anime_fantasy_02 '#43cea2' '#185a9d' \
  -fill '#b2ebf2' -draw 'polygon 128,44 176,112 128,212 80,112' \
  -fill '#e0f7fa' -draw 'polygon 128,44 150,112 128,212 106,112' \
  -fill 'rgba(255,255,255,0.8)' -draw 'circle 190,70 190,64' -draw 'circle 62,180 62,175'
draw avatar_cyber_mecha_01 '#0f2027' '#2c5364' \
  -fill '#90a4ae' -draw 'roundrectangle 64,60 192,200 40,40' \
  -fill '#00e5ff' -draw 'roundrectangle 80,108 176,136 12,12' \
  -fill '#37474f' -draw 'rectangle 96,164 160,174'
draw avatar_cyber_mecha_02 '#232526' '#414345' \
  -fill none -stroke '#76ff03' -strokewidth 6 \
  -draw 'polyline 40,128 96,128 112,84 144,172 160,128 216,128' -stroke none \
  -fill '#76ff03' -draw 'circle 40,128 40,120' -draw 'circle 216,128 216,120'
draw avatar_fantasy_creature_01 '#cb356b' '#bd3f32' \
  -fill '#ffca28' -draw 'ellipse 128,128 84,46 0,360' \
  -fill '#212121' -draw 'ellipse 128,128 14,42 0,360'
draw avatar_fantasy_creature_02 '#56ab2f' '#a8e063' \
  -fill '#e53935' -draw 'ellipse 128,112 78,50 180,360' \
  -fill '#fff8e1' -draw 'roundrectangle 100,112 156,204 20,20' \
  -fill '#ffffff' -draw 'circle 98,86 98,76' -draw 'circle 158,80 158,72' \
  -fill '#3e2723' -draw 'circle 116,152 116,146' -draw 'circle 140,152 140,146'
