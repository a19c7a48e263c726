# Mushroom Glade: a shady glade ringed by moss; the owl on its stump, the
# mushrooms and the berry bush at the back, the mossy log, the hedgehog and
# the fox in front.
name: Mushroom Glade
theme: Forest
themeColor: #a9d6b8
themeColor_End: #f1ecd9
scale: 0.65

ground: 76x66 height=3 shape=round taper=1 top=#5f9e4a side=#6e4a2c speckle=#548f41
patch: at=0,2 size=34x22 color=#6aa652
patch: at=-24,-4 size=14x10 color=#4f8a3c
scatter: color=#e8d9b0 count=14 seed=11
scatter: color=#d8574a count=10 seed=12
scatter: color=#b49ad8 count=10 seed=13

mode: 14 at=-24,14 turn=10
mode: 15 at=-3,19
mode: 18 at=20,13
mode: 17 at=-21,-4 turn=20
mode: 16 at=23,-8 turn=-25
mode: 13 at=-2,-24 turn=0

sun: angles=52,-25 color=#fff0d0 intensity=0.9
light: mode=15 at=0,8,0 color=#ffd9a0 intensity=1.0 range=16 fade=0.8,1.3

particles: fireflies at=-26,8,4
particles: fireflies at=26,9,-6
particles: sparkles mode=15 at=0,16,0 color=#fff0c0
