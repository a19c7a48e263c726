# Meadow Farm: a flowering meadow round the old well; the apple cart and the
# goat at the back, the sheep and the farm dog out in the grass.
name: Meadow Farm
theme: Farm
price: 500
themeColor: #c3e6b0
themeColor_End: #fdf3da
scale: 0.6

ground: 84x72 height=3 shape=round taper=1 top=#7fbf5a side=#8a6238 speckle=#8cc965
path: from=0,8 to=-4,-36 width=4 color=#c8a46e
patch: at=26,-8 size=22x14 color=#a6d27a
scatter: color=#f6f1ff count=22 seed=71
scatter: color=#f2c94c count=18 seed=72
scatter: color=#e86f8a count=14 seed=73

mode: 36 at=0,16
mode: 39 at=-25,10 turn=20
mode: 38 at=26,12 turn=-25
mode: 37 at=-20,-14 turn=15
mode: 40 at=10,-20 turn=-20

sun: angles=48,-30 color=#fff3dc intensity=0.9
light: mode=36 at=0,14,0 color=#ffe0a8 intensity=0.8 range=16

particles: sparkles at=0,6,-6 color=#fff8c0
particles: fireflies at=-28,6,-2
