[playlist]
File1=http://stream.example.org:8000/live.mp3
Title1=(#1 - 312/5000) Example Radio: Jazz
Length1=-1
File2=/home/user/Music/Album/01 - Intro.flac
Title2=Band - Intro
Length2=94
NumberOfEntries=2
Version=2
